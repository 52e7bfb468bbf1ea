/*
 * Writes published objects as XML text and fills them from such text. Writing recurses through an
 * object's property table and then through its items. Reading takes two steps: a small tokenizer
 * builds a tree of nodes, then Llenar looks up each property among the node's children and
 * converts its text to the property's kind. Parents own their children, while Padre is a plain
 * pointer that the tokenizer uses to climb back when an element closes.
 */
#include "authorization/XmlRtti.h"

#include "infra/Excepciones.h"

namespace authorization {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Escapar(QString valor)
{
    // "&" goes first so that the ampersands of the entities added afterwards are not escaped
    // again: "a<b" gives "a&lt;b", not "a&amp;lt;b".
    return valor.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

QString Decodificar(QString valor)
{
    // The reverse order of Escapar: with "&amp;" last, "&amp;lt;" comes back as the text "&lt;"
    // and not as "<".
    return valor.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// Blanks and control characters off both ends, as the runtime's Trim does.
QString Recortar(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    while (inicio < fin && texto.at(inicio).unicode() <= u' ')
        ++inicio;
    while (fin > inicio && texto.at(fin - 1).unicode() <= u' ')
        --fin;
    return texto.mid(inicio, fin - inicio);
}

// Name up to the first blank; the rest blank-separated name=value pairs without their quotes.
void LeerEtiqueta(const QString& token, TMiddleXNode& nodo)
{
    const qsizetype blanco = token.indexOf(QLatin1Char(' '));
    // Without a blank the index is -1, and left(-1) returns the whole token.
    nodo.Nombre = token.left(blanco);
    if (blanco < 0)
        return;
    // Blanks separate the pairs, so a value must not contain one; the TYPE that Escribir writes is
    // a class name and has none.
    const QStringList partes = token.mid(blanco + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& parte : partes) {
        const qsizetype igual = parte.indexOf(QLatin1Char('='));
        QString valor = igual < 0 ? QString() : parte.mid(igual + 1);
        if (valor.size() >= 2 && valor.startsWith(QLatin1Char('"')) && valor.endsWith(QLatin1Char('"')))
            valor = valor.mid(1, valor.size() - 2);
        nodo.Atributos.append({parte.left(igual), valor});
    }
}

void Escribir(const TPublicado& objeto, QString& xml)
{
    const QString clase = objeto.ClassName();
    // The element name is the class name without its first letter: "TNvProof" is written as
    // <NvProof TYPE="TNvProof">.
    const QString etiqueta = clase.mid(1);
    xml += QLatin1Char('<') + etiqueta + QStringLiteral(" TYPE=\"") + clase + QStringLiteral("\">") + kCrLf;
    for (const TPropiedad& p : objeto.Propiedades()) {
        const QString nombre = p.nombre.toUpper();
        xml += QStringLiteral(" <") + nombre + QLatin1Char('>') + Escapar(p.leer(objeto).toString()) +
               QStringLiteral("</") + nombre + QLatin1Char('>') + kCrLf;
    }
    // Items go inside the collection's element, before its closing tag, which is where Llenar
    // looks for them.
    if (const auto* coleccion = dynamic_cast<const TColeccionPublicada*>(&objeto))
        for (int i = 0; i < coleccion->Count(); ++i)
            Escribir(coleccion->Item(i), xml);
    xml += QStringLiteral("</") + etiqueta + QLatin1Char('>') + kCrLf;
}

QVariant Convertir(const QString& valor, TTipoPropiedad tipo)
{
    switch (tipo) {
    case TTipoPropiedad::tkInteger:
        // An element that is present but empty throws here for an integer property, whereas an
        // absent element never gets this far.
        return StrToInt(valor);
    case TTipoPropiedad::tkInt64:
        return StrToInt64(valor);
    case TTipoPropiedad::tkLString:
    case TTipoPropiedad::tkWString:
        break;
    }
    return valor;
}

void Llenar(const TMiddleXNode& nodo, TPublicado& objeto)
{
    for (const TPropiedad& p : objeto.Propiedades()) {
        const TMiddleXNode* hijo = nodo.Hijo(p.nombre);
        if (!hijo)
            continue;
        QString valor = hijo->Cuerpo;
        // Markup inside a property's element was parsed into child nodes; their text form is put
        // back after the body so that the property keeps it. The tree holds entities undecoded,
        // and they are decoded once, on the complete text.
        for (const auto& nieto : hijo->Hijos)
            valor += nieto->XML();
        p.asignar(objeto, Convertir(Decodificar(valor), p.tipo));
    }
    auto* coleccion = dynamic_cast<TColeccionPublicada*>(&objeto);
    if (!coleccion)
        return;
    // This destroys the previous items, so pointers and references to them must not be used after
    // a read.
    coleccion->Clear();
    for (const auto& hijo : nodo.Hijos) {
        // Having children is what marks an item; elements with text only are taken for the
        // collection's own properties.
        if (hijo->Hijos.empty())
            continue;
        TPublicado& item = coleccion->AgregarItem();
        try {
            Llenar(*hijo, item);
        } catch (const infra::Exception&) {
            // The item's own message is replaced by its class; the items read so far, this one
            // included, stay in the collection.
            throw infra::Exception(QStringLiteral("Error Handling class [") + hijo->Atributo(QStringLiteral("TYPE")) +
                                   QLatin1Char(']'));
        }
    }
}

}  // namespace

TMiddleXNode& TMiddleXNode::AgregarHijo()
{
    Hijos.push_back(std::make_unique<TMiddleXNode>());
    Hijos.back()->Padre = this;
    return *Hijos.back();
}

QString TMiddleXNode::Atributo(const QString& nombre) const
{
    for (const auto& [n, v] : Atributos)
        if (n.compare(nombre, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

const TMiddleXNode* TMiddleXNode::Hijo(const QString& nombre) const
{
    for (const auto& hijo : Hijos)
        if (hijo->Nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return hijo.get();
    return nullptr;
}

QString TMiddleXNode::XML() const
{
    // Nothing is escaped here because the nodes keep their texts as they were read.
    QString xml = QLatin1Char('<') + Nombre;
    for (const auto& [n, v] : Atributos)
        xml += QLatin1Char(' ') + n + QStringLiteral("=\"") + v + QLatin1Char('"');
    xml += QLatin1Char('>') + Cuerpo;
    for (const auto& hijo : Hijos)
        xml += hijo->XML();
    return xml + QStringLiteral("</") + Nombre + QLatin1Char('>');
}

std::unique_ptr<TMiddleXNode> TMiddleXNode::Leer(const QString& texto)
{
    auto raiz = std::make_unique<TMiddleXNode>();
    TMiddleXNode* actual = raiz.get();
    QString reunido;

    auto etiqueta = [&](const QString& token) {
        // Declarations such as <?xml ...?> open no node.
        if (token.startsWith(QLatin1Char('?')))
            return;
        if (token.startsWith(QLatin1Char('/'))) {
            // The text gathered so far becomes the body of the open node, so blanks at either end
            // of a value are lost.
            actual->Cuerpo = Recortar(reunido);
            reunido.clear();
            // The root has no parent, so a surplus closing tag cannot climb out of the tree.
            if (actual->Padre)
                actual = actual->Padre;
            return;
        }
        const qsizetype barra = token.indexOf(QLatin1Char('/'));
        // A tag counts as self-closed when its first "/" is its last character. The node is added
        // without becoming the current one, as no closing tag will follow it.
        if (barra >= 0 && barra == token.size() - 1) {
            LeerEtiqueta(token.left(barra), actual->AgregarHijo());
            reunido.clear();
            return;
        }
        // In "<LOT><A>1</A></LOT>", LOT names the root, A becomes its child with body "1", and
        // "/A" makes the root current again.
        if (!actual->Nombre.isEmpty())
            actual = &actual->AgregarHijo();
        LeerEtiqueta(token, *actual);
    };

    // A piece between "<" and ">" is a tag; every other piece, an unclosed tag included, is data.
    qsizetype desde = 0;
    bool enEtiqueta = false;
    // Text is taken over only on reaching a bracket, so whatever follows the last one is dropped.
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('<') && c != QLatin1Char('>'))
            continue;
        const QString token = texto.mid(desde, i - desde);
        if (enEtiqueta && c == QLatin1Char('>'))
            etiqueta(token);
        else
            reunido += token;
        enEtiqueta = c == QLatin1Char('<');
        desde = i + 1;
    }
    return raiz;
}

QString ObjectToXml(const TPublicado& objeto)
{
    QString xml;
    Escribir(objeto, xml);
    return xml;
}

// The temporary tree lives until Llenar returns. If Llenar throws, the properties assigned before
// that keep their new values.
void XmlToObject(const QString& texto, TPublicado& objeto) { Llenar(*TMiddleXNode::Leer(texto), objeto); }

}  // namespace authorization
