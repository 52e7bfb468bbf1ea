#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QAbstractItemView;
class QFontMetrics;
class QHeaderView;

namespace infra {
struct CampoDatos;
class ModeloDatos;
}  // namespace infra

namespace ui {

// The text width of the widest value a field can show: its date format, its number mask
// (or a decimal's four places) with the sign, every digit the widest of the font; 0 for
// other fields.
int AnchoFormato(const infra::CampoDatos& campo, const QFontMetrics& metricas);
// The widest voucher number: a letter and twelve digits.
int AnchoNumeroComprobante(const QFontMetrics& metricas);

// The column widths of one grid over a data model: no column narrower than its minimum,
// the columns that follow their content as wide as their widest value until the user sizes
// them, and the widths the user chose as text for the window's settings. Owned by the view.
class AnchosColumnas : public QObject {
    Q_OBJECT

public:
    AnchosColumnas(QAbstractItemView& vista, QHeaderView& cabecera, const infra::ModeloDatos& modelo);

    // `texto` is the width of the cell's text; the cell's margins are added here.
    void setMinimo(int columna, int texto);
    int Minimo(int columna) const { return minimos_.value(columna); }
    void setAlContenido(int columna) { alContenido_.insert(columna); }

    // After each load of the model.
    void Ajustar();
    // "campo=ancho;..." of the columns the user sized; read back never below the minimums.
    QString Guardar() const;
    void Restaurar(const QString& texto);

private:
    void AjustarFilas(int desde, int hasta);
    int Margen() const;
    void Redimensionar(int columna, int ancho);

    QAbstractItemView& vista_;
    QHeaderView& cabecera_;
    const infra::ModeloDatos& modelo_;
    QHash<int, int> minimos_;
    QSet<int> alContenido_;
    QSet<int> delUsuario_;
    bool ajustando_ = false;
};

}  // namespace ui
