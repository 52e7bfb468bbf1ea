#pragma once

#include "emission/CodigoQr.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace infra {
class Conexion;
}

namespace emission {

class TPrntDestPreview;

// One CAMPO of a voucher image.
struct TRC_Campo {
    QString Nombre;
    int Pos = 1;
    bool Negrita = false;
    bool Subrayado = false;
    bool CodigoBarras = false;
    int Tamanio = 0;  // 0 normal, 1 expanded, 2 compressed
    bool EsImagen = false;
    QString Valor;
};

// The raw value of NAME= up to the first blank or ">", without its first and last
// characters when `quitarComillas`; empty when the attribute is absent.
QString ValorAtributo(const QString& linea, const QString& nombre, bool quitarComillas = true);
// The text between the first ">" and the next "<", with &lt; &gt; &amp; decoded.
QString ContenidoEtiqueta(const QString& linea);

// Interpreter of the voucher image language: PAGINA, COPIA (one physical page each),
// LINEA and CAMPO lines, one element per line.
class TCustom_ReimpresionComprobante {
public:
    explicit TCustom_ReimpresionComprobante(bool quitarComillas = true);
    virtual ~TCustom_ReimpresionComprobante() = default;

    // Renders the whole image with the name=value lines of `variables`; false after a
    // logged failure, whose message is then in Error.
    bool Imprimir(const QString& imagen, const QString& variables);

    QString Error;
    bool QuitarComillas;
    int Copias = 0;
    QString ImagenFondo;  // drawn over every copy
    TRC_Campo Campo;
    int NumeroPagina = 0;

protected:
    virtual QPoint GetPenPos() = 0;
    virtual void SetPenPos(const QPoint& p) = 0;
    virtual void BeginDoc() = 0;
    virtual void EndDoc() = 0;
    virtual void NewPage() = 0;
    virtual void GotoXY(int x, int y) = 0;
    virtual void UpdateLineHeight() = 0;
    virtual void PrintField() = 0;
    virtual void PrintPictureField() = 0;
    virtual void BeginCopy() = 0;
    virtual void EndLine() = 0;
    virtual void ApplyFieldFont() = 0;

    void ProcesarLinea(const QString& linea);
    void LeerCampo(const QString& linea);

    QStringList Lineas;
    int IndiceLinea = 0;
    QStringList Variables;
};

// Column and line arithmetic of the character-cell layout.
class TCustom_GraphicRC : public TCustom_ReimpresionComprobante {
public:
    using TCustom_ReimpresionComprobante::TCustom_ReimpresionComprobante;

protected:
    QPoint GetPenPos() override { return pen_; }
    void SetPenPos(const QPoint& p) override { pen_ = p; }
    void GotoXY(int x, int y) override { SetPenPos(QPoint(x, y)); }
    void UpdateLineHeight() override { LineHeight_ = LineHeight(); }
    void EndLine() override;

    virtual int FieldFontSize();
    virtual int FieldX();
    // NormalTextHeight x 0.94, halves to even.
    virtual int LineHeight();
    virtual int ComprsTextHeight() = 0;
    virtual int NormalTextHeight() = 0;
    virtual int ExpandTextHeight() = 0;
    virtual int ComprsTextWidth() = 0;
    virtual int NormalTextWidth() = 0;
    virtual int ExpandTextWidth() = 0;
    virtual int ActualTextHeight() = 0;
    virtual int ActualTextWidth() = 0;

    int LineHeight_ = 0;
    int Columna = 0;
    int AnchoCaracter = 0;

private:
    QPoint pen_;
};

// Draws the image on a print destination (not owned).
class TRC_Preview : public TCustom_GraphicRC {
public:
    TRC_Preview() = default;
    TPrntDestPreview* Destino = nullptr;
    // The authority's QR, drawn on every copy.
    QrComprobante Qr;

protected:
    QPoint GetPenPos() override;
    void SetPenPos(const QPoint& p) override;
    void BeginDoc() override;
    void EndDoc() override;
    void NewPage() override;
    void UpdateLineHeight() override;
    void PrintField() override;
    void PrintPictureField() override;
    void BeginCopy() override;
    void EndLine() override;
    void ApplyFieldFont() override;
    int ComprsTextHeight() override;
    int NormalTextHeight() override;
    int ExpandTextHeight() override;
    int ComprsTextWidth() override;
    int NormalTextWidth() override;
    int ExpandTextWidth() override;
    int ActualTextHeight() override;
    int ActualTextWidth() override;

private:
    void DibujarCodigoBarras(int x, int y, int& separacion);
    // Device units of `mm` millimetres across.
    double Unidades(double mm);
};

// The statement of ArmarVariables for one voucher, as the SQL Server text.
QString SentenciaArmarVariables(qint64 idGva12);
// What a voucher's print variables say: its CAE and expiry, its service period and its first
// observation code. Dates as a query or the answer gives them (NULL for none).
struct DatosVariables {
    QString cae;
    QVariant vencimiento;
    QVariant servDesde;
    QVariant servHasta;
    QString observacion;
};
// The stored ones of voucher `idGva12`; none when it is not there. Database errors are not caught.
std::optional<DatosVariables> LeerDatosVariables(infra::Conexion& conexion, qint64 idGva12);
// The print variables: @AE, @VO, @FD and @FH when the company sells services, and the
// observation lines.
QStringList ArmarVariables(const DatosVariables& datos, bool prestaServicios);
// Appends the print variables of the stored voucher `idGva12`.
void ArmarVariables(infra::Conexion& conexion, qint64 idGva12, bool prestaServicios, QStringList& lista);
// The image reduced to copy 1 of every page.
QString ExtraerPrimeraCopia(const QString& imagen);

}  // namespace emission
