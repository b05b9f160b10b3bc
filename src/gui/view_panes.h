#pragma once

#include <QWidget>

class QLabel;

// The status bar's panes of how the picture is shown: the zoom ("100 %",
// while a raster is shown), the turn when there is one ("Turned 90°"),
// and "Demo" while the demo runs.
class ViewPanes : public QWidget {
    Q_OBJECT
public:
    explicit ViewPanes(QWidget* parent = nullptr);

    // zoom: screen pixels per picture pixel, 0 when no raster is shown;
    // rotation: the clockwise turn in degrees.
    void Show(double zoom, int rotation, bool demo);
    // The panes' texts, zoom, turn and demo, empty where hidden.
    QStringList Texts() const;

private:
    QLabel* m_zoom;
    QLabel* m_turn;
    QLabel* m_demo;
};
