#pragma once

// The picture box of the main window: white, no border, showing the application icon in
// its own colours even though the box itself is disabled (it never takes the focus).

#include <QPixmap>
#include <QWidget>

namespace brimlet::ui {

class IconBox : public QWidget {
    Q_OBJECT
public:
    explicit IconBox(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& pixmap);
    QPixmap pixmap() const { return pixmap_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap_;
};

}  // namespace brimlet::ui
