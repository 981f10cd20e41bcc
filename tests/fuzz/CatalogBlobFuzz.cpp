// A stored account whose credential column holds whatever the input says, read back through
// the catalog; and the cipher both ways on the same text.
#include "FuzzHome.h"

#include "catalog/EncryptionClass.h"
#include "catalog/SqliteStatement.h"
#include "catalog/fileInfo.h"
#include "catalog/serverInfoCell.h"

#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        abort();
}

// Reaches the catalog's connection to write the column as it lies on disk.
class OpenCatalog : public fileInfo
{
public:
    sqlite3 *connection() { return database.get(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static OpenCatalog *catalog = [] {
        fuzzHome();
        static OpenCatalog made;
        made.open("fileInfo.fdd");
        serverInfoCell account;
        account.server = "http://example.invalid/";
        account.username = "user";
        account.password = "secret";
        made.serverAdd(account);
        return &made;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        SqliteStatement write(catalog->connection(), "UPDATE server SET password=?");
        write.bind(1, text).step();
    }
    QList<std::shared_ptr<serverInfoCell>> accounts;
    catalog->serverList(accounts);
    require(accounts.size() == 1);
    (void)fileInfo::cutString(text, text.left(3), text.right(2));

    const EncryptionClass cipher;
    require(cipher.decrypt(cipher.encrypt(text)) == text);
    (void)EncryptionClass::isPermutation(text);
    return 0;
}
