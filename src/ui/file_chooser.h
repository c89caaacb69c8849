#pragma once

// The files of one directory that match a pattern list such as "*.caf;*.ccf" (matched
// without regard to case), sorted by name. Hidden and system files are not shown.

#include <QListWidget>

namespace brimlet::ui {

class FileChooser : public QListWidget {
    Q_OBJECT
public:
    explicit FileChooser(QWidget* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& dos);
    QString pattern() const { return pattern_; }
    void setPattern(const QString& pattern);
    // Re-reads the directory.
    void refresh();

    // The chosen (highlighted) file's name, or an empty string.
    QString fileName() const;
    void setFileName(const QString& name);

signals:
    void pathChanged(const QString& path);
    void patternChanged(const QString& pattern);
    void focusReceived();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();

    QString path_;
    QString pattern_ = QStringLiteral("*.*");
};

}  // namespace brimlet::ui
