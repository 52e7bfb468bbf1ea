#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QTableWidget;

namespace Ui {
class TFrmLogRepos;
}

namespace framework {

// Lists result messages, one per row under the header "Mensaje".
class TFrmLogRepos : public QDialog {
    Q_OBJECT

public:
    explicit TFrmLogRepos(QWidget* owner = nullptr);
    ~TFrmLogRepos() override;

    QTableWidget* sgrdLog() const;
    void setMensajes(const QStringList& mensajes);
    QStringList Mensajes() const;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    std::unique_ptr<Ui::TFrmLogRepos> ui_;
};

}  // namespace framework
