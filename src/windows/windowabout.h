#pragma once

#include "ui/foundation/lswindow.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QUrl>

#include <functional>

class ColoredLabel;
class KorvantiLink;
class QKeyEvent;
class QLabel;
class QMouseEvent;

// The About window: the application image, the name, the version with its
// build date, the copyright line, a "Website" label that opens the product's
// home page and, under "Licenses", links to the licence pages of the web
// libraries the program carries. Return or Escape closes it (the next About
// builds a new one); a click on the window only hides it (the next About
// shows the same window again, texts as they were).
class windowAbout : public lsWindow
{
    Q_OBJECT

public:
    // What the window shows that only the shell knows.
    struct Facts
    {
        // The application image, asked at every paint; a null image draws
        // nothing.
        std::function<QImage()> icon;
        // The version ("1.1.1") and the build instant.
        QString version;
        QDateTime built;
        QUrl homePage;
    };

    // One of the licence links: its caption and the page it opens.
    struct Licence
    {
        QString name;
        QString caption;
        QUrl page;
    };
    static const QList<Licence> &licences();

    // The About window there is, shown or hidden, or a new one made from
    // `facts`.
    static windowAbout *instance(const Facts &facts);

    explicit windowAbout(const Facts &facts, QWidget *parent = nullptr);

    // "Version 1.1.1 (2026-08-21)": the build date in the current time zone.
    static QString versionText(const QString &version, const QDateTime &built);
    // The copyright line for `year`, always four digits.
    static QString copyrightText(int year);

    QWidget *canvasIcon() const { return m_canvasIcon; }
    QLabel *labelName() const { return m_labelName; }
    QLabel *labelVersion() const { return m_labelVersion; }
    QLabel *labelCopyright() const { return m_labelCopyright; }
    QLabel *labelWebsite() const { return m_labelWebsite; }
    ColoredLabel *ColoredLabel1() const { return m_coloredLabel1; }
    // The licence links, in the order of licences().
    KorvantiLink *link(int index) const { return m_links.value(index); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Facts m_facts;
    QWidget *m_canvasIcon = nullptr;
    QLabel *m_labelName = nullptr;
    QLabel *m_labelVersion = nullptr;
    QLabel *m_labelCopyright = nullptr;
    QLabel *m_labelWebsite = nullptr;
    ColoredLabel *m_coloredLabel1 = nullptr;
    QList<KorvantiLink *> m_links;
};
