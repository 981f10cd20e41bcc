#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class diskSelectControllerDelegate;

namespace platform {
class TableViewCell;
}

// The two disks as table rows, shown while My Files has no disk chosen: the icon, the title
// in bold and the note in small grey type; a row is as tall as its note plus 60 points.
class diskSelectController : public QObject,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate
{
    Q_OBJECT
public:
    static const QString kWifiDisk;  // "disk"
    static const QString kUsbDisk;   // "icloud"
    static const QString kWifiTitle; // localized keys of the titles and notes
    static const QString kUsbTitle;
    static const QString kWifiNote;
    static const QString kUsbNote;
    static const QString kWifiIcon;
    static const QString kUsbIcon;
    static constexpr int kRowCount = 2;
    static constexpr double kRowPadding = 60;

    explicit diskSelectController(QObject *parent = nullptr);
    ~diskSelectController() override;

    diskSelectControllerDelegate *delegate = nullptr;

    // Builds the two rows (again); cellFree releases them once a disk is entered.
    void cellMake();
    void cellFree();
    platform::TableViewCell *cell(int row) const { return m_cells.value(row); }
    // The identifier a row stands for.
    static QString diskAt(int row);

    int numberOfSectionsInTableView(platform::TableView *table) override;
    int numberOfRowsInSection(platform::TableView *table, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    double heightForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    void didSelectRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;

private:
    QList<QPointer<platform::TableViewCell>> m_cells;
};
