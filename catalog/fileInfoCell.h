#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>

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

    // The kind vocabulary (constant expressions, usable during any static initialisation).
    static constexpr QLatin1String kTypeFolder{"folder"};
    static constexpr QLatin1String kTypeImage{"image"};
    static constexpr QLatin1String kTypeText{"text"};
    static constexpr QLatin1String kTypeAudio{"audio"};
    static constexpr QLatin1String kTypeVideo{"video"};
    static constexpr QLatin1String kTypeOther{"other"};

    fileInfoCell() = default; // init: all strings "", numbers 0
    virtual ~fileInfoCell() = default;

    // --- construction ---
    fileInfoCell &initWithPath(const QString &path);                  // local item
    fileInfoCell &initWithServer(const QString &server, const QString &serverPath);
    fileInfoCell &initWithServer_url_name(const QString &server, const QString &url, const QString &name);
    void fillInfo();       // derived fields of a local item, from fullPath and the disk
    void fillInfoServer(); // derived fields of a URL item

    // --- catalog forwarding (the process-wide catalog; nothing happens without one) ---
    void load();
    void loadPos();
    void save();
    void savePos();
    void add();
    void used(const QString &folderPassword);
    void saveIco(const QImage &image); // holds the catalog's thumbnail busy flag itself

    // --- disk operations ---
    static bool testFile(const QString &path); // anything at the path, a dangling link too
    // The folder holds an old settings file that making its item would import (a password too).
    // folderPath: the local 8-bit bytes of the folder's path.
    static bool hasLegacyFolderSettings(const char *folderPath);
    // True when the item moved; the catalog and this item follow only a move that happened.
    // Never replaces an existing target; across file systems it copies, then deletes the
    // source, and a failed copy leaves nothing under the target name.
    [[nodiscard]] bool tryMoveTo(const QString &newFullPath);
    [[nodiscard]] bool tryRenameTo(const QString &newName);
    // The same, always true, for callers that look at the item afterwards instead.
    bool moveTo(const QString &newFullPath);
    bool renameTo(const QString &newName);
    // True when the copy succeeded. Never replaces an existing target, never copies a folder
    // into itself; a failed copy leaves nothing under the target name. progress, when given,
    // hears the bytes copied so far after each chunk (on the copying thread).
    bool copyTo(const QString &newFullPath, const std::function<void(qint64)> &progress = {});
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
    // Appends up to count square frames of a video, taken at startTime + i x duration / count
    // seconds; none for a video under 200 s. Ends only at the end of the file.
    void getImageIndex(QList<QImage> &list, int count, double startTime);

    // --- fields ---
    QString fullPath = QStringLiteral("");
    QString server = QStringLiteral("");
    QString username = QStringLiteral("");
    QString password = QStringLiteral("");
    QString owner = QStringLiteral("");
    QString contentLen = QStringLiteral("");
    QString contentPos = QStringLiteral("");
    double lastUse = 0;
    int rank = 0;
    QString path = QStringLiteral("");
    QString fullName = QStringLiteral("");
    QString filename = QStringLiteral("");
    QString externsion = QStringLiteral("");
    QString folder = QStringLiteral("");
    long size = 0;
    double lastModify = 0;
    QString type = QStringLiteral("");
    QString miniType = QStringLiteral("");
    int sel_t = 0;
    QVariant serverInfo;          // the server client's own description of a remote item
    QPointer<QObject> cell;       // the list row showing the item, if any
    QString actResultString;      // null: no error from the last queue action

private:
    void derivePathFields();
    void importLegacyFolderSettings();
    QImage loadStoredImage();
    void storeSquareThumbnail(const QImage &image);
};
