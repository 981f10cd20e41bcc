#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

// One local or remote file or folder: name parts, size, dates, kind, MIME type, its catalog
// fields and selection flag. Strings are never null after an init ("" is empty). Items are
// shared (std::shared_ptr) between lists, queues and viewers; one item must not be changed by
// two threads at once.
class fileInfoCell
{
public:
    // The platform's eight image orientation values.
    enum ImageOrientation {
        OrientationUp = 0,
        OrientationDown = 1,
        OrientationLeft = 2,
        OrientationRight = 3,
        OrientationUpMirrored = 4,
        OrientationDownMirrored = 5,
        OrientationLeftMirrored = 6,
        OrientationRightMirrored = 7,
    };

    fileInfoCell() = default; // init: all strings "", numbers 0
    virtual ~fileInfoCell() = default;

    // --- construction ---
    fileInfoCell &initWithPath(const QString &path);                  // local item
    fileInfoCell &initWithServer(const QString &server, const QString &serverPath);
    fileInfoCell &initWithServer_url_name(const QString &server, const QString &url, const QString &name);
    void fillInfo();       // derived fields of a local item, from fullPath and the disk
    void fillInfoServer(); // derived fields of a URL item

    // --- catalog forwarding (the process-wide catalog) ---
    void load();
    void loadPos();
    void save();
    void savePos();
    void add();
    void used(const QString &folderPassword);
    void saveIco(const QImage &image);

    // --- disk operations ---
    static bool testFile(const QString &path);
    bool moveTo(const QString &newFullPath);   // always true; the catalog follows a real move
    bool renameTo(const QString &newName);     // always true
    bool copyTo(const QString &newFullPath);   // true when the copy succeeded
    void deleteThis();
    int haveLockedSubfolder();

    // --- names ---
    QString getFilename(const QString &wantedFullPath);  // free full path in the wanted folder
    QString getFilenameOnly(const QString &wantedName);  // free name in this item's folder
    static QString miniTypeFromExternsion(const QString &extension);
    void typeFromMiniType(const QString &mimeType);
    // The kind of a file name: "image", "text", "audio", "video" or "other".
    static QString typeFromName(const QString &name);
    // Name cleaning: reserved characters to "_", "_" before reserved names.
    static QString cleanName(const QString &name, const QString &extension);

    // --- images ---
    QImage getImage();
    void makeCache();
    static QImage cutToSquare(const QImage &image, int side, ImageOrientation orientation = OrientationUp);
    // Throws std::logic_error("Invalid image orientation") for an unknown value.
    static QImage rotateImage(const QImage &image, int orientation);
    static QRectF putRect(const QSizeF &content, const QRectF &target);
    // count square frames of a video from startTime on; empty under 200 s of duration.
    void getImageIndex(QList<QImage> &list, int count, double startTime);

    // --- fields ---
    QString fullPath;
    QString server;
    QString username;
    QString password;
    QString owner;
    QString contentLen;
    QString contentPos;
    double lastUse = 0;
    int rank = 0;
    QString path;
    QString fullName;
    QString filename;
    QString externsion;
    QString folder;
    long size = 0;
    double lastModify = 0;
    QString type;
    QString miniType;
    int sel_t = 0;
    QVariant serverInfo;          // the server client's own description of a remote item
    QPointer<QObject> cell;       // the list row showing the item, if any
    QString actResultString;      // null: no error from the last queue action

private:
    void derivePathFields();
};
