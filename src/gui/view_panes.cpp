/*
 * Builds three sunken status labels that start hidden, then shows, hides and fills them on each
 * Show call from the zoom, turn and demo state handed in. The labels hold that state themselves,
 * and Texts reads it back from them.
 */
#include "gui/view_panes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

namespace {

QLabel* MakePane(QWidget* parent, const char* name, const QString& widest, const char* tip) {
    auto* pane = new QLabel(parent);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    // Room for the widest text keeps the pane from changing width as shorter texts come and go.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(widest) + 8);
    pane->setToolTip(QObject::tr(tip));
    pane->hide();
    return pane;
}

} // namespace

ViewPanes::ViewPanes(QWidget* parent)
    : QWidget(parent),
      m_zoom(MakePane(this, "zoomPane", QStringLiteral("1600 %"), "The picture's zoom")),
      m_turn(MakePane(this, "turnPane", QStringLiteral("Turned 270°"),
                      "The picture is turned clockwise (View > Rotate)")),
      m_demo(MakePane(this, "demoPane", QStringLiteral("Demo"),
                      "The demo runs: the captures come from the simulator")) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_zoom);
    layout->addWidget(m_turn);
    layout->addWidget(m_demo);
    m_demo->setText(QStringLiteral("Demo"));
}

void ViewPanes::Show(double zoom, int rotation, bool demo) {
    m_zoom->setVisible(zoom > 0);
    // A zoom of 0.125 gives 12.5, which lround takes to 13 %.
    if (zoom > 0)
        m_zoom->setText(QStringLiteral("%1 %").arg(std::lround(zoom * 100)));
    m_turn->setVisible(rotation != 0);
    m_turn->setText(rotation != 0 ? QStringLiteral("Turned %1°").arg(rotation) : QString());
    m_demo->setVisible(demo);
}

QStringList ViewPanes::Texts() const {
    QStringList texts;
    // isHidden asks about the label alone; isVisible would also be false while the window is not
    // yet shown.
    for (const QLabel* pane : {m_zoom, m_turn, m_demo})
        texts << (pane->isHidden() ? QString() : pane->text());
    return texts;
}
