// zorvik-cli's provider of Qt's image writers: the image plugin, loaded on
// first use from next to the program (the build tree) or from its
// installed place, <prefix>/<libdir>/zorvik.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "cli/image_plugin.h"
#include "present/qt_image_writers.h"

namespace {

ImagePluginWriteFn g_write = nullptr;

bool WriteThroughPlugin(const MonoPicture& picture, const QByteArray& format, QIODevice& device,
                        std::string& error) {
    return g_write(&picture, &format, &device, &error);
}

QStringList PluginFolders() {
    const QDir bin(QCoreApplication::applicationDirPath());
    return {bin.path(),
            QDir::cleanPath(bin.filePath(QStringLiteral("../" ZORVIK_IMAGE_PLUGIN_DIR)))};
}

std::string Quoted(const QString& text) {
    return "\"" + text.toStdString() + "\"";
}

// Loads the plugin from the first folder that has it; the reason why not
// otherwise.
QtImageWriterSet Load() {
    QtImageWriterSet writers;
    const QString name = QStringLiteral(ZORVIK_IMAGE_PLUGIN);
    const QStringList folders = PluginFolders();
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: the writers are used until the program ends.
        auto* library = new QLibrary(path);
        const auto version =
            reinterpret_cast<ImagePluginVersionFn>(library->resolve(kImagePluginVersionName));
        const auto formats =
            reinterpret_cast<ImagePluginFormatsFn>(library->resolve(kImagePluginFormatsName));
        const auto write =
            reinterpret_cast<ImagePluginWriteFn>(library->resolve(kImagePluginWriteName));
        if (version && formats && write && version() == kImagePluginVersion) {
            formats(&writers.formats);
            g_write = write;
            writers.write = WriteThroughPlugin;
        } else {
            writers.error = "the image plugin " + Quoted(path) + " could not be loaded: " +
                            (library->isLoaded() ? "it is from another build of the program"
                                                 : library->errorString().toStdString());
            library->unload();
            delete library;
        }
        return writers;
    }
    writers.error = "the image plugin " + Quoted(name) + " is not installed (looked in " +
                    Quoted(folders.join(QStringLiteral("\" and \""))) + ")";
    return writers;
}

} // namespace

const QtImageWriterSet& QtImageWriters() {
    static const QtImageWriterSet writers = Load();
    return writers;
}
