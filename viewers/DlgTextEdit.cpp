/*
 * A modal note editor whose text view fills its customize view. With edit_t 1 and a file name set,
 * it loads that file; otherwise it starts empty. Loading first passes the file through
 * textFileToUTF8, then reads it with encoding detection. If a non-empty file cannot be read, Save
 * is disabled and the reason waits until viewDidAppear shows it once. Save rewrites an existing
 * file in place and then moves it to a free name derived from the text, while new text goes
 * straight to a free name. In every case the delegate is told, and then the screen is dismissed.
 */
#include "viewers/DlgTextEdit.h"

#include "catalog/fileInfoCell.h"
#include "catalog/textFileToUTF8.h"
#include "platform/Localizer.h"
#include "platform/EntryName.h"
#include "platform/SystemLog.h"
#include "platform/TextDecoding.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextView.h"
#include "ui/CustomizeView.h"
#include "viewers/DlgTextEditDelegate.h"
#include "viewers/textReaderController.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

const QString DlgTextEdit::kNib = QStringLiteral("DlgTextEdit");
const QString DlgTextEdit::kTitle = QStringLiteral("Text");
const QString DlgTextEdit::kCancel = QStringLiteral("Cancel");
const QString DlgTextEdit::kSave = QStringLiteral("Save");
const QString DlgTextEdit::kTextView = QStringLiteral("edit");

namespace {
// Written ahead of the encoded text, so every saved file starts with these three bytes.
const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);
// Folder path, then the name stem, then the extension: m_path is concatenated as given, so it must
// already end where a name can follow.
const QString kNamePattern = QStringLiteral("%1%2.txt");
const QString kReservedInName = QStringLiteral(":/\\");
const QChar kReplacement('_');
const QString kNotText = QStringLiteral("This file cannot be read as text.");
} // namespace

DlgTextEdit::DlgTextEdit(QWidget *parent) : CustomizeViewController(parent)
{
    setNibName(kNib);
}

void DlgTextEdit::viewDidLoad()
{
    CustomizeViewController::viewDidLoad();
    setTitle(localizedString(kTitle));
    navigationItem()->setTitle(localizedString(kTitle));
    CVCsetLeftSystemTextButton(kCancel, localizedString(kCancel));
    CVCsetRightSystemTextButton(kSave, localizedString(kSave));
    m_edit = new platform::TextView();
    m_customizeView->addOtherView(kTextView, QRectF(0, 0, 1, 1), m_edit);
    m_customizeView->lastSizeByPer(1, 1);
    m_edit->setText(QStringLiteral(""));
    // Only an existing file is loaded; a new note starts with the empty text set just above.
    if (edit_t == 1 && !m_file.isEmpty()) {
        const QString file = m_path + m_file;
        textFileToUTF8(file.toUtf8().constData());
        QString text;
        // On success the decoded text is shown. An empty file that cannot be read leaves Save
        // enabled, since there is nothing to overwrite.
        if (TextDecoding::detectingRead(file, &text)) {
            m_edit->setText(text);
        } else if (QFileInfo(file).size() > 0) {
            // Saving the empty view would write over a text it never showed.
            if (platform::BarButtonItem *save = navigationItem()->rightBarButtonItem())
                save->setEnabled(false);
            // The message is kept rather than shown here because the screen is not on view yet.
            m_refusal = localizedString(TextDecoding::tooLargeToRead(file) ? textReaderController::kTooLarge
                                                                           : kNotText);
        }
    }
    m_edit->setFocus();
}

QString DlgTextEdit::nameStem(const QString &text)
{
    // Worked case: text "a/b:c\\d efgh" gives "a/b:c\\d ef", then "a_b_c_d ef" once the reserved
    // characters are replaced.
    QString stem = text.left(kNameLength);
    // Half of a character beyond the first plane would leave a name that is no text at all.
    if (stem.size() == kNameLength && stem.back().isHighSurrogate())
        stem.chop(1);
    for (QChar &c : stem)
        if (kReservedInName.contains(c))
            c = kReplacement;
    // Line ends, controls and the rest go the one way every name from outside goes.
    const QString cleaned = EntryName::cleaned(stem);
    // If cleaning leaves nothing, the stem with only the separators replaced is kept.
    return cleaned.isEmpty() ? stem : cleaned;
}

QString DlgTextEdit::getFilename(const QString &wanted) const
{
    // A throwaway fileInfoCell does the search for a name not yet taken.
    fileInfoCell probe;
    return probe.getFilename(wanted);
}

bool DlgTextEdit::writeText(const QString &path, const QString &text)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // False only when the open fails or the write returns -1. The mark and the UTF-8 bytes go out
    // in one write.
    return out.write(kUtf8Mark + text.toUtf8()) >= 0;
}

void DlgTextEdit::viewDidAppear(bool animated)
{
    CustomizeViewController::viewDidAppear(animated);
    if (!m_refusal.isEmpty())
        CVCShowMsg(QString(), std::exchange(m_refusal, QString()));
}

void DlgTextEdit::onSave()
{
    // This also blocks a Save that arrives through CVCuser_onButton while the button is disabled.
    if (platform::BarButtonItem *save = navigationItem()->rightBarButtonItem(); save && !save->isEnabled())
        return;
    const QString text = m_edit ? m_edit->text() : QString();
    // The name comes from the text as edited, so changing the first characters renames the file.
    const QString wanted = kNamePattern.arg(m_path, nameStem(text));
    if (edit_t == 1 && !m_file.isEmpty()) {
        const QString old = m_path + m_file;
        writeText(old, text);
        // resultName keeps the old path unless the move below succeeds.
        resultName = old;
        if (old != wanted) {
            // The old file is written first and then moved, so a failing move never loses text.
            const QString target = getFilename(wanted);
            fileInfoCell item;
            item.initWithPath(old);
            // A failed move keeps the text under the old name, which the list then shows.
            if (item.tryMoveTo(target))
                resultName = target;
            else
                systemLog(QStringLiteral("editor: %1 could not be renamed to %2").arg(old, target));
        }
    } else {
        // For new text a free name is chosen first, so no existing file is overwritten.
        resultName = getFilename(wanted);
        writeText(resultName, text);
    }
    // The delegate is called before dismissal and can read resultName from the editor.
    if (delegate)
        delegate->dlgTextEditDone(this);
    leave();
}

void DlgTextEdit::onCancel()
{
    if (delegate)
        delegate->dlgTextEditCancel(this);
    leave();
}

void DlgTextEdit::leave()
{
    dismissModalViewControllerAnimated(true);
}

void DlgTextEdit::CVCuser_onButton(const QString &identifier)
{
    if (identifier == kSave)
        onSave();
    else if (identifier == kCancel)
        onCancel();
}

bool DlgTextEdit::shouldAutorotateToInterfaceOrientation(int orientation)
{
    // Only the two portrait orientations rotate the screen.
    return orientation == Portrait || orientation == PortraitUpsideDown;
}
