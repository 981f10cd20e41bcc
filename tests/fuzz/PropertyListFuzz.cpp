// The property-list reader (the legacy folder settings import) on any bytes.
#include "FuzzHome.h"

#include "platform/PropertyList.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzzHome() + "/config.inf";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data), std::streamsize(size));
    bool ok = false;
    const QVariantMap map = PropertyList::readDictionary(QString::fromStdString(path), &ok);
    if (!ok && !map.isEmpty())
        abort(); // a failed read gives an empty map
    return 0;
}
