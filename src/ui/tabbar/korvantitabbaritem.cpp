/*
 * Holds what a single tab shows and how it is sized. Each setter stores its value and asks the
 * owning bar for a queued repaint, even when the value is unchanged.
 */
#include "ui/tabbar/korvantitabbaritem.h"

#include "ui/tabbar/korvantitabbar.h"

KorvantiTabBarItem::KorvantiTabBarItem(const QIcon &icon)
    : mIcon(icon)
{
}

KorvantiTabBarItem::KorvantiTabBarItem(const QString &text, const QIcon &icon)
    : mText(text)
    , mIcon(icon)
{
}

void KorvantiTabBarItem::setText(const QString &text)
{
    mText = text;
    refresh();
}

void KorvantiTabBarItem::setIcon(const QIcon &icon)
{
    mIcon = icon;
    refresh();
}

void KorvantiTabBarItem::setHasCloseButton(bool has)
{
    mHasCloseButton = has;
    refresh();
}

void KorvantiTabBarItem::setWidth(qint64 width)
{
    mWidth = width;
    refresh();
}

void KorvantiTabBarItem::setWidthType(WidthTypes type)
{
    mWidthType = type;
    refresh();
}

void KorvantiTabBarItem::setStyle(std::shared_ptr<KorvantiTabBarStyle> style)
{
    mStyle = std::move(style);
    refresh();
}

void KorvantiTabBarItem::refresh()
{
    // Null until the tab is added to a bar and again after removal; values set then simply wait
    // for a later paint.
    if (mParent)
        mParent->Refresh(false);
}
