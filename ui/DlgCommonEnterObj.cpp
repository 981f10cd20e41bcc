/*
 * Defines the row kind names that DlgCommonEnterObj declares; a new row's type starts as kText.
 */
#include "ui/DlgCommonEnterObj.h"

const QString DlgCommonEnterObj::kText = QStringLiteral("text");
const QString DlgCommonEnterObj::kCustomize = QStringLiteral("customize");
const QString DlgCommonEnterObj::kTextEdit = QStringLiteral("textEdit");
const QString DlgCommonEnterObj::kLabel = QStringLiteral("label");
const QString DlgCommonEnterObj::kSwitch = QStringLiteral("switch");
