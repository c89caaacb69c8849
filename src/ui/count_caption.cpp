/*
 * Draws a label's text itself so that it can be squeezed into a fixed width, which both size hints
 * report.
 */
#include "ui/count_caption.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace brimlet::ui {

CountCaption::CountCaption(const QString& caption, int room, QWidget* parent)
    : QLabel(caption, parent), room_(room) {
    setTextFormat(Qt::PlainText);
    resize(sizeHint());
}

QSize CountCaption::sizeHint() const {
    return QSize(room_, QLabel::sizeHint().height());
}

QSize CountCaption::minimumSizeHint() const {
    return sizeHint();
}

void CountCaption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect area = contentsRect();
    // The text's own width, as a label sized to it would be.
    const int natural = QLabel::sizeHint().width() - (width() - area.width());
    if (natural > area.width() && natural > 0) {
        // The origin moves to the left edge first, so scaling keeps that edge in place. With 100
        // pixels of room and a text of 125, the scale is 0.8 and the text is laid out 125 wide,
        // which lands on 100.
        painter.translate(area.left(), 0);
        painter.scale(qreal(area.width()) / natural, 1.0);
        area = QRect(0, area.top(), natural, area.height());
    }
    QStyleOption option;
    option.initFrom(this);
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    // The style decides whether the mnemonic is underlined; hiding it still drops the ampersand.
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    style()->drawItemText(&painter, area, flags, palette(), isEnabled(), text(), foregroundRole());
}

}  // namespace brimlet::ui
