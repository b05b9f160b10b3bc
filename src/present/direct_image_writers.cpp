// Qt's image writers linked in directly, for the programs that link QtGui
// anyway (the desktop program, the tests). Built as an object library so
// that the definition is there whatever order the static libraries come
// in on the link line.
#include "present/qt_image_writers.h"
#include "present/qt_writer.h"

const QtImageWriterSet& QtImageWriters() {
    static const QtImageWriterSet writers = {QtWriterFormats(), {}, WriteWithQtWriter};
    return writers;
}
