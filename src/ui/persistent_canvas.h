#pragma once

// A window that keeps what is drawn on it: drawing goes into an image the size of the
// window, and every repaint puts that image back, so frames drawn once survive being
// covered and uncovered.

#include <QImage>
#include <QWidget>

namespace brimlet::ui {

class PersistentCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PersistentCanvas(QWidget* parent = nullptr);

    // The image to draw on, in window pixels; grows with the window.
    QImage& canvas();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Drawn under the kept image on every repaint.
    virtual void paintBackground(QPainter&) {}

private:
    QImage canvas_;
};

}  // namespace brimlet::ui
