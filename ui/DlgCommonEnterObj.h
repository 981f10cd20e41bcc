#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

class CustomizeCell;

// One row of a form: its kind, its cell (whose identifier is the row's), its height, a free
// slot and, for check rows (accessory type 3), the check state.
class DlgCommonEnterObj
{
public:
    static const QString kText;
    static const QString kCustomize;
    static const QString kTextEdit;
    static const QString kLabel;
    static const QString kSwitch;
    static constexpr double kDefaultHeight = 45.0;
    static constexpr int kCheckRow = 3;

    QString type = kText;
    QPointer<CustomizeCell> cell;
    double height = kDefaultHeight;
    QVariant data;
    int accessoryType = 0;
    int sel_t = 0;
};
