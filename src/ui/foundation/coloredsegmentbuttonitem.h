#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <optional>

class ColoredSegmentButton;

// One segment of a ColoredSegmentButton. The control owns its items; an item
// refers back to its control only weakly, so changing an item whose control is
// gone (or that was never added) only stores the value.
class ColoredSegmentButtonItem
{
public:
    explicit ColoredSegmentButtonItem(const QString &text = QString(), const QString &helpText = QString());

    QString Text() const { return m_text; }
    // Stores the caption and repaints the control.
    void setText(const QString &text);

    QImage Icon() const { return m_icon; }
    // Stores the icon (drawn at its own size, centred) and repaints the control.
    void setIcon(const QImage &icon);

    bool Enabled() const { return m_enabled; }
    // A disabled segment ignores the pointer; repaints the control.
    void setEnabled(bool enabled);

    bool State() const { return m_state; }
    // The toggle look; the control never changes it itself. Repaints the control.
    void setState(bool state);

    // The tooltip text; changing it repaints nothing.
    QString HelpText;
    // Host data.
    QVariant Tag;
    // The segment's area in control coordinates, written by every paint.
    std::optional<QRectF> bounds;
    // The pressed look.
    bool isMouseDown = false;
    // The control, set by ColoredSegmentButton::Add.
    QPointer<ColoredSegmentButton> parent;

private:
    void updateParent();

    QString m_text;
    QImage m_icon;
    bool m_enabled = true;
    bool m_state = false;
};
