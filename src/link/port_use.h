#pragma once

#include <functional>
#include <string>
#include <tl/expected.hpp>
#include <type_traits>
#include <utility>

class CSerialPort;

// How the commands that talk to the adapter outside a capture (Send command,
// setting the adapter's address) get the port: while "Comm" or a state
// capture has it open, the job uses it as it is and leaves it open;
// otherwise the port named portName is opened for the job and closed again
// after it. The job says with every read and write how long it may wait.
// Runs to its end before the caller's next timer tick. Gives nothing, or
// the text of a port failure (which names the port).
tl::expected<void, std::string> UseProgramPort(CSerialPort& port, const std::string& portName,
                                               const std::function<void()>& job);

namespace PortUse {

template <typename T> struct IsExpected : std::false_type {};
template <typename T> struct IsExpected<tl::expected<T, std::string>> : std::true_type {};

} // namespace PortUse

// The same for a job with a result: gives what the job returned, or the
// port failure. A job that itself gives a result or a reason
// (tl::expected<T, std::string>) has its answer passed on as it is, so the
// caller sees one error whichever step failed.
template <typename Job, typename Result = std::invoke_result_t<Job&>>
requires(!std::is_void_v<Result>) auto UseProgramPort(CSerialPort& port,
                                                      const std::string& portName, Job&& job) {
    using Given = std::conditional_t<PortUse::IsExpected<Result>::value, Result,
                                     tl::expected<Result, std::string>>;
    Given given = tl::unexpected(std::string());
    const auto used = UseProgramPort(port, portName, std::function<void()>([&] { given = job(); }));
    if (!used)
        return Given(tl::unexpected(used.error()));
    return given;
}
