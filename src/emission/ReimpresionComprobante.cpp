/*
 * Turns the text image of a voucher into drawing calls on a print destination and prepares the
 * variables that fill it in. Imprimir splits both texts into lines and passes the image lines to
 * ProcesarLinea, which starts copies, ends lines or loads Campo for the virtual drawing methods.
 * Those share the destination's pen, Columna and LineHeight_, so the place of a field depends on
 * what was drawn before it. Destino must be set before Imprimir is called. The functions at the
 * end format a voucher's stored data as name=value lines and cut an image down to its first
 * copies.
 */
#include "emission/ReimpresionComprobante.h"

#include "emission/CodigoBarras.h"
#include "emission/PrntDestPreview.h"
#include "infra/Conexion.h"
#include "infra/Excepciones.h"
#include "log/LogFile.h"

#include <QDate>
#include <QDateTime>
#include <QPainter>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>

namespace emission {

namespace {

// Blanks and control characters off both ends.
QString recortar(const QString& s)
{
    qsizetype i = 0, j = s.size();
    while (i < j && s[i] <= QLatin1Char(' '))
        ++i;
    while (j > i && s[j - 1] <= QLatin1Char(' '))
        --j;
    return s.mid(i, j - i);
}

int entero(const QString& texto, int siNo)
{
    bool ok = false;
    const int v = texto.toInt(&ok);
    return ok ? v : siNo;
}

int redondeoPar(double v)
{
    // So 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));  // the default rounding mode sends halves to the even neighbour
}

QStringList lineasDe(const QString& texto)
{
    // Takes both line endings. A text that ends in a line break gives a last empty entry, which
    // matches no element in ProcesarLinea.
    static const QRegularExpression fin(QStringLiteral("\r?\n"));
    return texto.split(fin);
}

}  // namespace

QString ValorAtributo(const QString& linea, const QString& nombre, bool quitarComillas)
{
    const qsizetype i = linea.indexOf(nombre);
    if (i < 0)
        return QString();
    const qsizetype desde = i + nombre.size();
    const qsizetype blanco = linea.indexOf(QLatin1Char(' '), desde);
    const qsizetype mayor = linea.indexOf(QLatin1Char('>'), desde);
    QString crudo;
    // Without a closing ">" the value runs to the end of the line, blanks included.
    if (mayor < 0)
        crudo = linea.mid(desde);
    else
        crudo = linea.mid(desde, (blanco >= 0 ? std::min(blanco, mayor) : mayor) - desde);
    if (quitarComillas)
        crudo = crudo.mid(1, crudo.size() - 2);
    return crudo;
}

QString ContenidoEtiqueta(const QString& linea)
{
    const qsizetype mayor = linea.indexOf(QLatin1Char('>'));
    // The search starts at 1 to pass over the "<" that opens the tag itself. When no "<" follows
    // the tag, the text is empty.
    const qsizetype menor = linea.indexOf(QLatin1Char('<'), 1);
    const qsizetype desde = mayor + 1;
    QString v = menor > mayor ? linea.mid(desde, menor - desde) : QString();
    v.replace(QLatin1String("&lt;"), QLatin1String("<"));
    v.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // The ampersand is decoded last so that an escaped entity keeps its meaning: &amp;lt; becomes
    // &lt; and not "<".
    v.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return v;
}

TCustom_ReimpresionComprobante::TCustom_ReimpresionComprobante(bool quitarComillas) : QuitarComillas(quitarComillas) {}

bool TCustom_ReimpresionComprobante::Imprimir(const QString& imagen, const QString& variables)
{
    bool ok = false;
    Error.clear();
    try {
        Lineas = lineasDe(imagen);
        Variables = lineasDe(variables);
        Variables.sort(Qt::CaseInsensitive);
        BeginDoc();
        for (IndiceLinea = 0; IndiceLinea < Lineas.size(); ++IndiceLinea)
            ProcesarLinea(recortar(Lineas[IndiceLinea]));
        EndDoc();
        ok = true;
    } catch (const std::exception& e) {
        // A std::exception ends the run at the line that raised it: EndDoc is skipped, and what
        // was already drawn on the destination is not undone.
        Error = infra::MensajeDe(e);
        logfile::EscribirExcepcion(logfile::ltError, QStringLiteral("TCustom_ReimpresionComprobante.Imprimir "), e);
    }
    Lineas.clear();
    Variables.clear();
    return ok;
}

void TCustom_ReimpresionComprobante::ProcesarLinea(const QString& linea)
{
    if (linea.contains(QLatin1String("<PAGINA"))) {
        NumeroPagina = entero(ValorAtributo(linea, QStringLiteral("NUMERO="), QuitarComillas), 1);
    } else if (linea.contains(QLatin1String("<COPIA"))) {
        // The copy that finds the counter at zero stays on the page BeginDoc opened; the others
        // start a page of their own.
        if (Copias > 0)
            NewPage();
        ++Copias;
        BeginCopy();
    } else if (linea.contains(QLatin1String("/LINEA"))) {
        // The pen goes down on the closing tag. An opening LINEA tag matches no branch, so it has
        // no effect.
        EndLine();
    } else if (linea.contains(QLatin1String("<CAMPO"))) {
        LeerCampo(linea);
        if (Campo.EsImagen)
            PrintPictureField();
        else
            PrintField();
    }
}

void TCustom_ReimpresionComprobante::LeerCampo(const QString& linea)
{
    auto atributo = [&](const char* nombre) { return ValorAtributo(linea, QLatin1String(nombre), QuitarComillas); };
    Campo.Nombre = atributo("NOMBRE=");
    // An absent or unreadable position falls back to column 1.
    Campo.Pos = entero(atributo("POS="), 1);
    Campo.Negrita = atributo("NEGR=") == QLatin1String("SI");
    Campo.Subrayado = atributo("SUBR=") == QLatin1String("SI");
    Campo.CodigoBarras = atributo("CBAR=") == QLatin1String("SI");
    const QString comp = atributo("COMP=").toUpper();
    Campo.Tamanio = comp == QLatin1String("EXP") ? 1 : comp == QLatin1String("COM") ? 2 : 0;
    // The prefix alone decides how the field is drawn; its value is still looked up below and is
    // then taken as the picture to draw.
    Campo.EsImagen = Campo.Nombre.startsWith(QLatin1String("@X"));
    Campo.Valor = ContenidoEtiqueta(linea);

    // The text inside the tag is the default, kept when the field has no name or no variable
    // matches it.
    const QString nombre = recortar(Campo.Nombre);
    if (nombre.isEmpty())
        return;
    if (Campo.Nombre == QLatin1String("@NH")) {
        Campo.Valor = QString::number(NumeroPagina);
        return;
    }
    // The first match wins, and Imprimir has sorted the list: with both @AE=2 and @AE=1 the field
    // gets 1, whichever came first in the input. The name ends at the first "=", so a value may
    // contain others.
    for (const QString& v : std::as_const(Variables)) {
        const qsizetype igual = v.indexOf(QLatin1Char('='));
        if (igual >= 0 && QStringView(v).left(igual).compare(nombre, Qt::CaseInsensitive) == 0) {
            Campo.Valor = v.mid(igual + 1);
            return;
        }
    }
}

void TCustom_GraphicRC::EndLine()
{
    // FieldX counts from Columna, so it has to return to zero together with the pen's return to
    // the left edge.
    Columna = 0;
    AnchoCaracter = 0;
}

int TCustom_GraphicRC::FieldFontSize() { return Campo.Tamanio == 1 ? 24 : Campo.Tamanio == 2 ? 7 : 12; }

int TCustom_GraphicRC::FieldX()
{
    // The pen moves by the columns between the end of the previous field and this one, measured in
    // the current font. With Columna 15, the pen at 150, Pos 21 and cells 10 wide, the result is
    // 150 + (20 - 15) * 10 = 200. A position before Columna moves it back to the left. Columna is
    // changed here, so call this once per field.
    const int anterior = Columna;
    Columna = Campo.Pos - 1;
    AnchoCaracter = ActualTextWidth();
    return GetPenPos().x() + (Columna - anterior) * AnchoCaracter;
}

// A text height of 20 gives 18.8, so lines are 19 apart.
int TCustom_GraphicRC::LineHeight() { return redondeoPar(NormalTextHeight() * 0.94); }

QPoint TRC_Preview::GetPenPos() { return Destino->Pen(); }
void TRC_Preview::SetPenPos(const QPoint& p) { Destino->MoveTo(p); }

void TRC_Preview::BeginDoc()
{
    logfile::Escribir(logfile::ltStart, QStringLiteral("TRC_Preview.BeginDoc"));
    SetupPaperFontSizes();
    // The canvas is asked for only after this call, since a destination such as TPrntDestPrnt has
    // no active painter before it.
    Destino->BeginDoc();
    QPainter* canvas = Destino->GetCanvas();
    canvas->setBrush(Qt::NoBrush);
    QFont f = canvas->font();
    f.setFamily(QStringLiteral("Courier New"));
    canvas->setFont(f);
    logfile::Escribir(logfile::ltDown, QStringLiteral("TRC_Preview.BeginDoc"));
}

void TRC_Preview::EndDoc()
{
    logfile::Escribir(logfile::ltStart, QStringLiteral("TRC_Preview.EndDoc"));
    Destino->EndDoc();
    // Comes after EndDoc so that the document is complete when it is shown. TPrntDestPrnt ignores
    // the call.
    Destino->ShowPreview(true);
    logfile::Escribir(logfile::ltDown, QStringLiteral("TRC_Preview.EndDoc"));
}

void TRC_Preview::NewPage()
{
    Destino->NewPage();
    QPainter* canvas = Destino->GetCanvas();
    QFont f = canvas->font();
    // ApplyFieldFont sets size, underline and weight but not the family, so the family must be in
    // place before the first field of the page.
    f.setFamily(QStringLiteral("Courier New"));
    canvas->setFont(f);
}

void TRC_Preview::UpdateLineHeight()
{
    TCustom_GraphicRC::UpdateLineHeight();
    // The destination gets its own copy of the height, which must stay equal to the one EndLine
    // moves by.
    Destino->LineHeight = LineHeight_;
}

void TRC_Preview::BeginCopy()
{
    SetPenPos(QPoint(Destino->GetLeftOffset(), Destino->GetTopOffset()));
    // Drawn before the fields, so they are painted on top of it. A bottom right corner of (-1, -1)
    // makes a QRect of zero width and height at the origin.
    if (!recortar(ImagenFondo).isEmpty())
        Destino->DrawPicture(ImagenFondo, QRect(QPoint(0, 0), QPoint(-1, -1)));
    if (!Qr.texto.isEmpty())
        DibujarQr(*Destino->GetCanvas(),
                  QRectF(Unidades(Qr.lugar.izquierda), Unidades(Qr.lugar.arriba), Unidades(Qr.lugar.lado),
                         Unidades(Qr.lugar.lado)),
                  Qr.texto);
    // LineHeight_ starts at zero, so without this the first EndLine of the first copy would not
    // move down.
    UpdateLineHeight();
}

// At 300 dots per inch, 30 mm are 30 * 300 / 25.4 = 354.3 units. The horizontal resolution also
// serves for the vertical measures of the QR, which keeps it square.
double TRC_Preview::Unidades(double mm) { return mm * Destino->GetCanvas()->device()->logicalDpiX() / 25.4; }

void TRC_Preview::EndLine()
{
    TCustom_GraphicRC::EndLine();
    // PrintField and PrintPictureField leave the pen at the y of their line, so this moves down
    // exactly one line height, even after a bar code.
    SetPenPos(QPoint(Destino->GetLeftOffset(), GetPenPos().y() + LineHeight_));
    UpdateLineHeight();
}

void TRC_Preview::ApplyFieldFont()
{
    QPainter* canvas = Destino->GetCanvas();
    QFont f = canvas->font();
    f.setPointSize(FieldFontSize());
    f.setUnderline(Campo.Subrayado);
    f.setBold(Campo.Negrita);
    canvas->setFont(f);
}

void TRC_Preview::DibujarCodigoBarras(int x, int y, int& separacion)
{
    // The same physical size on every destination, whatever its resolution.
    const QPaintDevice* dispositivo = Destino->GetCanvas()->device();
    const int alto = TCode2of5::AltoPara(dispositivo->logicalDpiY());
    // Set before the blank check, so the caller gets a valid distance even when no bars are drawn.
    // It is the bar height plus one millimetre, 12 units at 300 dots per inch.
    separacion = alto + int(std::lround(Unidades(1)));
    if (Campo.Valor.trimmed().isEmpty())
        return;
    QPainter* canvas = Destino->GetCanvas();
    // Saving and restoring keeps the black brush and the render hint away from later drawing,
    // which expects the empty brush set in BeginDoc.
    canvas->save();
    canvas->setRenderHint(QPainter::Antialiasing, false);
    canvas->setBrush(Qt::black);
    const int modulo = TCode2of5::ModuloPara(dispositivo->logicalDpiX());
    TCode2of5{modulo, alto, canvas, TCode2of5::kZonaQuieta}.Draw(x, y, Campo.Valor);
    canvas->restore();
}

void TRC_Preview::PrintField()
{
    // Must come before FieldX, which measures the cell width in the font then active on the
    // canvas.
    ApplyFieldFont();
    const int x = FieldX();
    const int y = GetPenPos().y();
    SetPenPos(QPoint(x, y));
    if (!Campo.CodigoBarras) {
        Destino->PrintText(x, y, Campo.Valor);
    } else {
        int separacion = 0;
        DibujarCodigoBarras(x, y, separacion);
        SetPenPos(QPoint(x, y + separacion));
        Destino->PrintText(x, y + separacion, Campo.Valor);
    }
    // Keeps the x that PrintText left but returns to the line's y, so a bar code does not push the
    // following fields down.
    SetPenPos(QPoint(GetPenPos().x(), y));
    // Columna now names the column after the value, the starting point for the next FieldX.
    Columna += int(Campo.Valor.size());
}

void TRC_Preview::PrintPictureField()
{
    const int x = FieldX();
    const int y = GetPenPos().y();
    SetPenPos(QPoint(x, y));
    Destino->DrawPicture(Campo.Valor, QRect(QPoint(x, y), QPoint(0, 0)));
    // The pen returns to the left edge of the picture, which matches Columna: pictures add no
    // columns to it.
    SetPenPos(QPoint(x, y));
}

int TRC_Preview::ComprsTextHeight() { return Destino->ComprsTextHeight(); }
int TRC_Preview::NormalTextHeight() { return Destino->NormalTextHeight(); }
int TRC_Preview::ExpandTextHeight() { return Destino->ExpandTextHeight(); }
int TRC_Preview::ComprsTextWidth() { return Destino->ComprsTextWidth(); }
int TRC_Preview::NormalTextWidth() { return Destino->NormalTextWidth(); }
int TRC_Preview::ExpandTextWidth() { return Destino->ExpandTextWidth(); }
int TRC_Preview::ActualTextHeight() { return Destino->ActualTextHeight(); }
int TRC_Preview::ActualTextWidth() { return Destino->ActualTextWidth(); }

QString SentenciaArmarVariables(qint64 idGva12)
{
    // LeerDatosVariables reads the columns by position, so their order must not change alone. The
    // inner join leaves out a voucher that has no matching GVA12DE row.
    return QStringLiteral(
               "select GVA12.CAICAE, GVA12.CAICAE_VTO, GVA12.SERV_DESDE, GVA12.SERV_DESDE, GVA12.SERV_HASTA,        "
               "GVA12DE.MO_NO_CRED  from GVA12       join GVA12DE on (GVA12.T_COMP = GVA12DE.T_COMP AND GVA12.N_COMP = "
               "GVA12DE.N_COMP) Where Id_gva12 = %1 ")
        .arg(idGva12);
}

namespace {

// dd/mm/yyyy whatever the locale; a null date is the zero date.
QString fechaVariable(const QVariant& v)
{
    QDate d;
    if (!v.isNull()) {
        if (v.metaType().id() == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (v.metaType().id() == QMetaType::QDate)
            d = v.toDate();
        else
            d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    }
    // A text that cannot be read as a date ends up here just like a null.
    if (!d.isValid())
        d = QDate(1899, 12, 30);
    return QStringLiteral("%1/%2/%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

}  // namespace

std::optional<DatosVariables> LeerDatosVariables(infra::Conexion& conexion, qint64 idGva12)
{
    QSqlQuery q = conexion.consultar(SentenciaArmarVariables(idGva12));
    if (!q.next())
        return std::nullopt;
    // Column 3 repeats SERV_DESDE, so the end of the service period is column 4.
    return DatosVariables{q.value(0).toString(), q.value(1), q.value(2), q.value(4), q.value(5).toString()};
}

QStringList ArmarVariables(const DatosVariables& datos, bool prestaServicios)
{
    QStringList lista;
    // The names before "=" are what LeerCampo compares with the NOMBRE of a field.
    lista << QStringLiteral("@AE=") + datos.cae;
    lista << QStringLiteral("@VO=") + fechaVariable(datos.vencimiento);
    if (prestaServicios) {
        lista << QStringLiteral("@FD=") + fechaVariable(datos.servDesde);
        lista << QStringLiteral("@FH=") + fechaVariable(datos.servHasta);
    }
    // Only the old two-digit codes have a text; today's codes are five digits and may start with them.
    const QString obs = datos.observacion.trimmed();
    if (obs == QLatin1String("08"))
        lista << QStringLiteral("@Z1=08")
              << QStringLiteral("@O1=LA CUIT INDICADA EN EL CAMPO N° DE IDENTIFICACION DEL COMPRADOR ES INVALIDA");
    if (obs == QLatin1String("09"))
        lista << QStringLiteral("@Z2=09")
              << QStringLiteral("@O2=LA CUIT INDICADA EN EL CAMPO N° DE IDENTIFICACION DEL COMPRADOR NO EXISTE EN EL "
                                "PADRON UNICO DE CONTRIBUYENTES");
    if (obs == QLatin1String("10"))
        lista << QStringLiteral("@Z3=10")
              << QStringLiteral("@O3=LA CUIT INDICADA EN EL CAMPO N° DE IDENTIFICACION DEL COMPRADOR NO CORRESPONDE A "
                                "UN RESPONSABLE INSCRIPTO EN EL IVA ACTIVO");
    return lista;
}

void ArmarVariables(infra::Conexion& conexion, qint64 idGva12, bool prestaServicios, QStringList& lista)
{
    // A voucher that is not found leaves the list as it was.
    if (const std::optional<DatosVariables> datos = LeerDatosVariables(conexion, idGva12))
        lista << ArmarVariables(*datos, prestaServicios);
}

QString ExtraerPrimeraCopia(const QString& imagen)
{
    QStringList resultado;
    bool guardar = false;
    for (const QString& linea : lineasDe(imagen)) {
        // The first copy, a page end and an XML tag switch keeping on. After copy 1 closes, copy 2
        // is dropped; then the page's closing tag switches it on again, so the next page's opening
        // tag is kept too.
        if (linea.contains(QLatin1String("<COPIA NUMERO=\"1\">")) || linea.contains(QLatin1String("PAGINA>")) ||
            linea.contains(QLatin1String("XML>")))
            guardar = true;
        if (guardar)
            resultado << linea;
        // Tested after the line is stored, so the closing tag of copy 1 stays in the result.
        if (linea.contains(QLatin1String("</COPIA>")))
            guardar = false;
    }
    return resultado.join(QStringLiteral("\r\n"));
}

}  // namespace emission
