// zorvik_qtimage: the command line's image plugin (image_plugin.h).
#include <QtGlobal>

#include "cli/image_plugin.h"
#include "present/qt_writer.h"

extern "C" {

// Exports three entry points under unmangled names, which the loader resolves by string. It
// compares the version before it asks for the formats, and pictures then pass through by pointer.
Q_DECL_EXPORT int zorvik_qtimage_version() {
    return kImagePluginVersion;
}

Q_DECL_EXPORT void zorvik_qtimage_formats(std::vector<QByteArray>* formats) {
    *formats = QtWriterFormats();
}

Q_DECL_EXPORT bool zorvik_qtimage_write(const MonoPicture* picture, const QByteArray* format,
                                        QIODevice* device, std::string* error) {
    return WriteWithQtWriter(*picture, *format, *device, *error);
}
}
