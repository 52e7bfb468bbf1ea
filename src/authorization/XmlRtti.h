#pragma once

#include "authorization/Publicado.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

// The XML form of the published records, the wire format with the authorization library.
// Texts are UTF-8 end to end here; the original converted wide texts to the Windows code page,
// a detail of its platform that the library's UTF-8 interface makes unnecessary.
namespace authorization {

// An element of the tree that the reader builds. The reader is deliberately simple and
// forgiving: no CDATA, comments or character references, closing names are not compared.
class TMiddleXNode {
public:
    // The tree of `texto` under an unnamed root; the first opening tag names the root itself.
    static std::unique_ptr<TMiddleXNode> Leer(const QString& texto);

    QString Nombre;
    QList<QPair<QString, QString>> Atributos;
    QString Cuerpo;
    TMiddleXNode* Padre = nullptr;
    std::vector<std::unique_ptr<TMiddleXNode>> Hijos;

    TMiddleXNode& AgregarHijo();
    // Empty when there is no such attribute; names compared ignoring case.
    QString Atributo(const QString& nombre) const;
    // The first child of that name, ignoring case; null if none.
    const TMiddleXNode* Hijo(const QString& nombre) const;
    // The element as text: opening tag with attributes, body, children, closing tag.
    QString XML() const;
};

// The object's XML text: one element per published property, items after them.
QString ObjectToXml(const TPublicado& objeto);

// Reads `texto` into `objeto`: properties without an element keep their value; the items of a
// collection are replaced by the root's children that have children. Raises
// infra::EConvertError for a value that does not convert, or "Error Handling class [TYPE]"
// when that happens inside an item.
void XmlToObject(const QString& texto, TPublicado& objeto);

}  // namespace authorization
