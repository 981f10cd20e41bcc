#pragma once

#include "ui/CustomizeViewController.h"

// The gallery's first page: one of each toolkit item, the bar buttons, a toolbar, and the
// message box, input box, menu and popover on request.
class GalleryControls : public CustomizeViewController
{
    Q_OBJECT
public:
    static const QString kShowMessage;
    static const QString kShowInput;
    static const QString kShowMenu;
    static const QString kShowPopover;

    explicit GalleryControls(QWidget *parent = nullptr);

    // Opens one of the boxes by its name (kShowMessage ...).
    void open(const QString &what);

    void CVCuser_onButton(const QString &identifier) override;
    void CVCuser_onGetStr(const QString &identifier, const QString &str, const QVariant &data) override;
    void CVCuser_onMenu(const QString &identifier, const QVariant &data) override;
    void CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj) override;
    void CustomizeViewOnValueChange(CustomizeView *view, CustomizeObj *obj) override;

protected:
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

private:
    void addRow(int row, const QString &leftId, const QString &rightId);
    QWidget *makePages();
};
