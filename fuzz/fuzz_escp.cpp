// libFuzzer target: the Epson ESC/P decoder (9-pin and 24-pin bit images,
// moves, feeds, text) on arbitrary bytes stays inside the stream and its
// picture (AddressSanitizer watches), gives a sound picture of at most the
// largest size whatever the moves add up to, and decodes the same bytes to
// the same picture; the command reader walks the stream from end to end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "capture/epson_commands.h"
#include "capture/escp_decoder.h"
#include "fuzz/dot_picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const DecodedPrint print = DecodeEscp(bytes);
    CheckDotPicture(print.picture);
    if (!(DecodeEscp(bytes).picture == print.picture))
        std::abort();
    (void)ClassifyEpson(bytes);

    for (EpsonDialect dialect : {EpsonDialect::Pins9, EpsonDialect::Pins24}) {
        EpsonReader reader(bytes, dialect);
        std::size_t last = 0;
        for (EpsonCommand c = reader.Next(); c.kind != EpsonCommand::Kind::End; c = reader.Next()) {
            if (c.at != last || reader.Offset() <= c.at || reader.Offset() > size)
                std::abort();
            last = reader.Offset();
        }
        if (last != size)
            std::abort();
    }
    return 0;
}
