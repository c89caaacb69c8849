#pragma once

// The caption of a count ("1000000 &File(s) in Cabinet:"): a label that keeps to its column.
// It takes the room from its left edge to the next column, and a text wider than that room
// is drawn narrower (the letters squeezed sideways, all of them shown) instead of running
// into the next column's caption or being cut. Its size stays the room whatever the text,
// also when it is asked to size itself to its text.

#include <QLabel>

namespace brimlet::ui {

class CountCaption : public QLabel {
    Q_OBJECT
public:
    // `room`: the width in pixels it may take.
    CountCaption(const QString& caption, int room, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int room_;
};

}  // namespace brimlet::ui
