/*
 * Builds a fixed-size window once, with its texts, licence links and icon, and shows it from its
 * own constructor. A shared guarded pointer remembers the one window, so closing and hiding
 * differ: closing deletes the object and empties the pointer, hiding leaves both in place for the
 * next request. Mouse clicks take two paths, since the website label's events are caught by a
 * filter before they can reach the window's own handlers, which would hide it.
 */
#include "windows/windowabout.h"

#include "ui/controls/korvantilink.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/coloredlabel.h"
#include "ui/foundation/korvanticolors.h"
#include "windows/updaterlayout.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// The window stands on the program's dark blue: its text is near-white and
// its links a lighter shade of the program's link blue, each readable there
// (at least 4.5:1; the link blue itself reaches only 4:1, black 1.9:1).
const QColor textColour = KorvantiColors::fromValue(KorvantiColors::NearWhite);
const QColor linkColour = KorvantiColors::Lighten(QColor(0x2F, 0xA4, 0xE7), 10);

// QPointer turns null by itself when the window is deleted, so the shared reference cannot dangle
// after a close. Being returned by reference, it can also be assigned.
QPointer<windowAbout> &openWindow()
{
    static QPointer<windowAbout> window;
    return window;
}

// The application image, fitted 5 points inside its canvas, proportions kept.
class IconCanvas : public QWidget
{
public:
    IconCanvas(std::function<QImage()> icon, QWidget *parent)
        : QWidget(parent), m_icon(std::move(icon))
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Calling an empty std::function would throw out of the paint event, so a missing source
        // is treated like a null image.
        const QImage image = m_icon ? m_icon() : QImage();
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The 10 is the total inset per axis, 5 points on each side: a 74 x 68 canvas leaves 64 x
        // 58 for the picture.
        painter.drawImage(UpdaterLayout::fitted(size(), image.size(), 10), image);
    }

private:
    std::function<QImage()> m_icon;
};

QLabel *plainLabel(QWidget *window, const QString &name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, window);
    label->setObjectName(name);
    label->setGeometry(geometry);
    // Text that looks like markup is shown literally and not interpreted as rich text.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, textColour);
    label->setPalette(palette);
    return label;
}

} // namespace

const QList<windowAbout::Licence> &windowAbout::licences()
{
    // The order here fixes both where a link stands in the grid and the index under which link()
    // returns it; the first text becomes the link's object name.
    static const QList<Licence> list{
        {QStringLiteral("linkBootstrap"), QStringLiteral("Bootstrap (MIT)"), QUrl(QStringLiteral("https://github.com/twbs/bootstrap/blob/main/LICENSE"))},
        {QStringLiteral("linkMarked"), QStringLiteral("Marked.js"), QUrl(QStringLiteral("https://github.com/markedjs/marked#license"))},
        {QStringLiteral("linkDOMPurify"), QStringLiteral("DOMPurify (Apache)"), QUrl(QStringLiteral("https://github.com/cure53/DOMPurify/blob/main/LICENSE"))},
        {QStringLiteral("linkMarkJS"), QStringLiteral("Mark.js (MIT)"), QUrl(QStringLiteral("https://github.com/julmot/mark.js/blob/master/LICENSE"))},
        {QStringLiteral("linkFontAwesome"), QStringLiteral("FontAwesome (CC BY 4.0)"), QUrl(QStringLiteral("https://fontawesome.com/license/free"))},
        {QStringLiteral("linkAceEditor"), QStringLiteral("Ace Editor"), QUrl(QStringLiteral("https://github.com/ajaxorg/ace#license"))},
        {QStringLiteral("linkPrettier"), QStringLiteral("Prettier (MIT)"), QUrl(QStringLiteral("https://github.com/prettier/prettier/blob/main/LICENSE"))},
    };
    return list;
}

// `facts` counts only when a new window is made; a window that exists is returned with the facts
// it was built from. A hidden one is not shown here, so the caller has to do that.
windowAbout *windowAbout::instance(const Facts &facts)
{
    if (!openWindow())
        openWindow() = new windowAbout(facts);
    return openWindow();
}

QString windowAbout::versionText(const QString &version, const QDateTime &built)
{
    // The conversion comes before the date is taken, so the day can differ from the UTC one: a
    // build made at 23:30 UTC shows the following day in UTC+2. Passing both texts to one arg()
    // call keeps a "%2" inside the version from being replaced.
    return QStringLiteral("Version %1 (%2)").arg(version, built.toLocalTime().date().toString(Qt::ISODate));
}

QString windowAbout::copyrightText(int year)
{
    // Width 4 with '0' as fill pads short years: 987 gives "0987".
    return QStringLiteral("Copyright \u00A9 Korvanti Vuduravuzozezo %1").arg(year, 4, 10, QLatin1Char('0'));
}

windowAbout::windowAbout(const Facts &facts, QWidget *parent)
    : lsWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_facts(facts)
{
    // Closing must destroy the window, because that is what empties the shared pointer and lets
    // instance() build a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About KorvantiSuite Markdown Viewer"));
    setFixedSize(406, 286);

    m_canvasIcon = new IconCanvas(facts.icon, this);
    m_canvasIcon->setObjectName(QStringLiteral("canvasIcon"));
    m_canvasIcon->setGeometry(20, 20, 74, 68);

    m_labelName = plainLabel(this, QStringLiteral("labelName"), QStringLiteral("Marvolin"), QRect(118, 20, 268, 20));
    QFont bold = m_labelName->font();
    bold.setBold(true);
    m_labelName->setFont(bold);

    // Computed once: a window shown again keeps the texts of its first opening.
    m_labelVersion = plainLabel(this, QStringLiteral("labelVersion"), versionText(facts.version, facts.built), QRect(118, 44, 268, 20));
    m_labelCopyright = plainLabel(this, QStringLiteral("labelCopyright"), copyrightText(QDate::currentDate().year()),
                                  QRect(20, 254, 366, 20));
    m_labelCopyright->setAlignment(Qt::AlignCenter);

    m_labelWebsite = plainLabel(this, QStringLiteral("labelWebsite"), QStringLiteral("Website"), QRect(118, 68, 268, 20));
    QFont underlined = m_labelWebsite->font();
    underlined.setUnderline(true);
    m_labelWebsite->setFont(underlined);
    QPalette websitePalette = m_labelWebsite->palette();
    // The palette takes one fixed colour, worked out here at construction, while the licence links
    // below are handed the whole ColorGroup.
    websitePalette.setColor(QPalette::WindowText, ColorGroup(linkColour).current());
    m_labelWebsite->setPalette(websitePalette);
    m_labelWebsite->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so the window watches the label's events in eventFilter().
    m_labelWebsite->installEventFilter(this);

    m_coloredLabel1 = new ColoredLabel(QStringLiteral("Licenses"), this);
    m_coloredLabel1->setObjectName(QStringLiteral("ColoredLabel1"));
    m_coloredLabel1->setGeometry(20, 100, 366, 20);
    m_coloredLabel1->setFont(bold);

    // Two columns, four rows; the last row holds one link.
    for (qsizetype index = 0; index < licences().size(); ++index) {
        const Licence &licence = licences().at(index);
        const bool left = index % 2 == 0;
        auto *link = new KorvantiLink(this);
        link->setObjectName(licence.name);
        link->setGeometry(left ? 37 : 215, 132 + 29 * int(index / 2), left ? 166 : 171, 24);
        link->setText(licence.caption);
        link->setAlignment(1);
        link->setPadding(5);
        link->setIconSize(16);
        link->setType(KorvantiLink::Web);
        link->setUnderline(true);
        link->setFontSize(0);
        link->setFocusPolicy(Qt::NoFocus);
        link->setTextColor(ColorGroup(linkColour));
        // The order of these calls matters: hover is read back from the text colour just set, and
        // the pressed colour from hover, so all three states look alike.
        link->setTextColorHover(link->TextColor());
        link->setTextColorDown(link->TextColorHover());
        const QUrl page = licence.page;
        // The lambda holds its own copy of the address, so it does not depend on a loop variable
        // that is gone when the link is pressed.
        connect(link, &KorvantiLink::Pressed, this, [page]() { QDesktopServices::openUrl(page); });
        m_links << link;
    }
    show();
}

void windowAbout::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    lsWindow::keyPressEvent(event);
}

// Plain labels and the icon canvas leave mouse events unhandled, and Qt passes those up to the
// parent, so a click on them arrives here as well.
void windowAbout::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void windowAbout::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // hide() does not trigger the delete-on-close attribute, so the object survives for the next
    // instance() call.
    hide();
}

// Returning true ends the event here. Passed on, the label would leave it unhandled, it would
// climb to the window, and mouseReleaseEvent() would hide the window as the page opens.
bool windowAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_labelWebsite) {
        // The label keeps the press, so its release comes here wherever it
        // happens, and opens the home page.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            QDesktopServices::openUrl(m_facts.homePage);
            return true;
        }
    }
    return lsWindow::eventFilter(watched, event);
}
