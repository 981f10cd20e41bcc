/*
 * Records, as one string in calls, each screen hook and delegate callback that reaches this
 * CustomizeViewController, in arrival order, so a test can compare the whole sequence at once.
 * Each entry is a kind followed by its colon-joined arguments. The resize callback places only the
 * item whose identifier equals placedByDelegate, using delegateFrame.
 */
#pragma once

#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"
#include "ui/CustomizeViewController.h"

#include <QStringList>

// A screen that writes down what reaches its hooks and delegate callbacks, one line each.
class RecordingScreen : public CustomizeViewController
{
public:
    using CustomizeViewController::CustomizeViewController;

    // Entries in arrival order, such as "button:ok" for a press on the button "ok".
    QStringList calls;
    // Items the resize callback places itself.
    QString placedByDelegate;
    // Rect given to that item's widget; toRect rounds fractional coordinates.
    QRectF delegateFrame;

    void CVCuser_onButton(const QString &id) override { calls << "button:" + id; }
    void CVCuser_onGetStr(const QString &id, const QString &str, const QVariant &data) override
    {
        calls << QString("getStr:%1:%2:%3").arg(id, str, data.toString());
    }
    void CVCuser_onMenu(const QString &id, const QVariant &data) override
    {
        calls << QString("menu:%1:%2").arg(id, data.toString());
    }
    void user_memoryFree() override { calls << "memoryFree"; }
    void user_memoryReload() override { calls << "memoryReload"; }
    void CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj) override
    {
        // A null obj is recorded as "nil" instead of being dereferenced.
        calls << QString("viewButton:%1:%2").arg(view->identifier, obj ? obj->identifier : "nil");
    }
    void CustomizeViewOnValueChange(CustomizeView *view, CustomizeObj *obj) override
    {
        calls << QString("valueChange:%1:%2").arg(view->identifier, obj ? obj->identifier : "nil");
    }
    void CustomizeViewOnTouchesBegan(CustomizeView *view, int group, double x, double y) override
    {
        // With view "v", group 1 and point (10, 20.5), this appends "touchBegan:v:1:10:20.5".
        calls << QString("touchBegan:%1:%2:%3:%4").arg(view->identifier).arg(group).arg(x).arg(y);
    }
    int CustomizeViewOnResize(CustomizeView *, CustomizeObj *obj, const QRectF &) override
    {
        // Returns 0 for items with another identifier or with no widget in obj->obj, and 1 only
        // after setting the geometry.
        if (obj->identifier != placedByDelegate || !obj->obj)
            return 0;
        obj->obj->setGeometry(delegateFrame.toRect());
        return 1;
    }
};
