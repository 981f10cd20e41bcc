/*
 * Builds the "More" tab as a grouped table that is its own data source and delegate. viewDidLoad
 * creates the table, and the table then asks the section, row, header and cell methods for its
 * content. Section 0 holds two fixed rows: the name with its tagline and icon, then the
 * application version. Section 1 holds one row per entry of kLinks. Only link rows carry a
 * disclosure indicator, and tapping one opens its address with the desktop's default handler. The
 * Done button exists only when showsDoneButton was set before viewDidLoad ran.
 */
#include "app/softShowControllerEx.h"

#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

using namespace platform;

const QString softShowControllerEx::kIdentifier = QStringLiteral("softShowControllerEx");
const QString softShowControllerEx::kDone = QStringLiteral("done");

namespace {
const QString kMore = QStringLiteral("More");
const QString kTabPicture = QStringLiteral("star.png");
const QString kAppIcon = QStringLiteral("marlow.png");
const QString kAppName = QStringLiteral("Marlow");
const QString kVersion = QStringLiteral("Version");
const QString kAboutSection = QStringLiteral("About");
const QString kLinksSection = QStringLiteral("Links");
const QString kTagline = QStringLiteral("Your files, over Wi-Fi.");
// title goes through localizedString before it is shown; url is shown as the row's detail text and
// opened on a tap.
struct Link
{
    const char *title; // localized key
    const char *url;
};
const Link kLinks[] = {
    {"Home page", "https://marlow.example.org/"},
    {"Help", "https://marlow.example.org/help"},
    {"Report a problem", "https://marlow.example.org/issues"},
};
// Both the row count of section 1 and the bound checked on a tap come from this, so adding an
// entry to kLinks adds its row with no other change.
constexpr int kLinkCount = int(std::size(kLinks));
constexpr int kAboutRows = 2;
constexpr double kRowHeight = 50;
} // namespace

softShowControllerEx::softShowControllerEx(QWidget *parent) : ViewController(parent)
{
    setObjectName(kIdentifier);
    setTitle(localizedString(kMore));
    tabBarItem()->setImage(Images::resourceImage(kTabPicture));
}

void softShowControllerEx::viewDidLoad()
{
    m_table = new TableView(TableView::Grouped, view());
    m_table->setRowHeight(kRowHeight);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setGeometry(view()->rect());
    m_table->reloadData();
    // Read only here, so setting showsDoneButton after the view has loaded adds no button.
    if (showsDoneButton) {
        navigationItem()->setRightBarButtonItem(BarButtonItem::withSystemItem(
            BarButtonItem::Done, [this](BarButtonItem *) { dismissModalViewControllerAnimated(true); }));
    }
}

void softShowControllerEx::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    // The null check covers a resize that arrives before viewDidLoad has created the table.
    if (m_table)
        m_table->setGeometry(rect());
}

int softShowControllerEx::numberOfSectionsInTableView(TableView *)
{
    return 2;
}

int softShowControllerEx::numberOfRowsInSection(TableView *, int section)
{
    return section == 0 ? kAboutRows : kLinkCount;
}

QString softShowControllerEx::titleForHeaderInSection(TableView *, int section)
{
    return localizedString(section == 0 ? kAboutSection : kLinksSection);
}

TableViewCell *softShowControllerEx::cellForRowAtIndexPath(TableView *, const IndexPath &path)
{
    // Each call builds a fresh Subtitle cell, so every row has both a title and a detail label.
    auto *cell = new TableViewCell(TableViewCell::Subtitle);
    if (path.section == 0 && path.row == 0) {
        cell->textLabel()->setText(kAppName);
        cell->detailTextLabel()->setText(localizedString(kTagline));
        cell->imageView()->setImage(Images::resourceImage(kAppIcon));
        // The about rows are not highlighted when tapped; only link rows show a selection.
        cell->setSelectionStyle(TableViewCell::SelectionNone);
    } else if (path.section == 0) {
        cell->textLabel()->setText(localizedString(kVersion));
        cell->detailTextLabel()->setText(QCoreApplication::applicationVersion());
        cell->setSelectionStyle(TableViewCell::SelectionNone);
    } else {
        // Rows of section 1 run from 0 to kLinkCount - 1, as numberOfRowsInSection reports, so row
        // 2 is the third entry.
        const Link &link = kLinks[path.row];
        cell->textLabel()->setText(localizedString(QString::fromUtf8(link.title)));
        cell->detailTextLabel()->setText(QString::fromUtf8(link.url));
        cell->setAccessoryType(TableViewCell::DisclosureIndicator);
    }
    return cell;
}

void softShowControllerEx::didSelectRowAtIndexPath(TableView *table, const IndexPath &path)
{
    // Deselecting with animation clears the highlight for every tapped row, about rows included.
    table->deselectRowAtIndexPath(path, true);
    // Taps in section 0 do nothing, and a row outside the kLinks range is ignored instead of
    // indexing past the array.
    if (path.section == 1 && path.row >= 0 && path.row < kLinkCount)
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(kLinks[path.row].url)));
}
