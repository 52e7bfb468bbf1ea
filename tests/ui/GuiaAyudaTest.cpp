// The user guide as the program finds it, in "ayuda" beside its executable: every help context
// has its page, and the pages' links, anchors and pictures all resolve.
#include "ui/PaginasAyuda.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

QDir Guia() { return QFileInfo(ui::ArchivoGuia()).dir(); }

// What a page refers to and what it offers to be referred to.
struct Pagina {
    QString titulo;
    QStringList enlaces;   // a href, link href
    QStringList imagenes;  // img src
    QSet<QString> ids;
    QString error;  // not well-formed: the line and why
};

Pagina Leer(const QString& archivo)
{
    Pagina p;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        p.error = QStringLiteral("cannot be read");
        return p;
    }
    QXmlStreamReader x(&f);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = x.attributes();
        if (a.hasAttribute(QStringLiteral("id")))
            p.ids.insert(a.value(QStringLiteral("id")).toString());
        const auto nombre = x.name();
        if ((nombre == u"a" || nombre == u"link") && a.hasAttribute(QStringLiteral("href")))
            p.enlaces << a.value(QStringLiteral("href")).toString();
        else if (nombre == u"img")
            p.imagenes << a.value(QStringLiteral("src")).toString();
        else if (nombre == u"title")
            p.titulo = x.readElementText();
    }
    if (x.hasError())
        p.error = QStringLiteral("line %1: %2").arg(x.lineNumber()).arg(x.errorString());
    return p;
}

bool Externo(const QString& enlace)
{
    return enlace.startsWith(QLatin1String("http:")) || enlace.startsWith(QLatin1String("https:")) ||
           enlace.startsWith(QLatin1String("mailto:"));
}

}  // namespace

TEST(GuiaAyuda, EveryHelpContextHasItsOwnPageBesideTheProgram)
{
    EXPECT_EQ(ui::ArchivoGuia(), QCoreApplication::applicationDirPath() + QStringLiteral("/ayuda/index.html"));
    ASSERT_TRUE(QFileInfo(ui::ArchivoGuia()).isFile()) << ui::ArchivoGuia().toStdString();
    QSet<int> contextos;
    QSet<QString> paginas;
    for (const ui::PaginaContexto& p : ui::PaginasAyuda()) {
        const QString pagina = QString::fromLatin1(p.pagina);
        EXPECT_FALSE(contextos.contains(p.contexto)) << p.contexto;
        EXPECT_FALSE(paginas.contains(pagina)) << p.pagina;
        contextos.insert(p.contexto);
        paginas.insert(pagina);
        EXPECT_TRUE(QFileInfo(Guia().filePath(pagina)).isFile()) << p.pagina;
        EXPECT_EQ(ui::PaginaAyuda(p.contexto), pagina);
    }
    EXPECT_GE(contextos.size(), 10);
    EXPECT_EQ(ui::PaginaAyuda(0), QString());
    EXPECT_EQ(ui::PaginaAyuda(4711), QString());
}

TEST(GuiaAyuda, EveryLinkAnchorAndPictureResolvesAndEveryFileIsReachedFromTheIndex)
{
    const QDir guia = Guia();
    QMap<QString, Pagina> paginas;
    for (const QString& nombre : guia.entryList({QStringLiteral("*.html")}, QDir::Files))
        paginas.insert(nombre, Leer(guia.filePath(nombre)));
    ASSERT_TRUE(paginas.contains(QStringLiteral("index.html")));
    ASSERT_GE(paginas.size(), 15);

    QSet<QString> usados{QStringLiteral("index.html")};
    for (auto it = paginas.cbegin(); it != paginas.cend(); ++it) {
        const QString& nombre = it.key();
        const Pagina& p = it.value();
        EXPECT_TRUE(p.error.isEmpty()) << nombre.toStdString() << ": " << p.error.toStdString();
        EXPECT_FALSE(p.titulo.trimmed().isEmpty()) << nombre.toStdString();
        for (const QString& enlace : p.enlaces + p.imagenes) {
            if (Externo(enlace))
                continue;
            const QUrl url(enlace);
            const QString archivo = url.path().isEmpty() ? nombre : url.path();
            const std::string donde = (nombre + QStringLiteral(" -> ") + enlace).toStdString();
            // One flat folder: the viewer, a browser and an installed copy all resolve it alike.
            EXPECT_FALSE(archivo.contains(u'/')) << donde;
            EXPECT_TRUE(guia.exists(archivo)) << donde;
            if (url.hasFragment()) {
                EXPECT_TRUE(paginas.value(archivo).ids.contains(url.fragment())) << donde;
            }
            usados.insert(archivo);
        }
    }

    // Every page is reached from the index through the pages' links.
    QSet<QString> alcanzadas;
    QStringList pendientes{QStringLiteral("index.html")};
    while (!pendientes.isEmpty()) {
        const QString nombre = pendientes.takeFirst();
        if (alcanzadas.contains(nombre) || !paginas.contains(nombre))
            continue;
        alcanzadas.insert(nombre);
        for (const QString& enlace : paginas.value(nombre).enlaces)
            if (!Externo(enlace))
                pendientes << QUrl(enlace).path();
    }
    for (const QString& nombre : paginas.keys())
        EXPECT_TRUE(alcanzadas.contains(nombre)) << nombre.toStdString() << " is not reached from the index";
    // And nothing in the folder is left over: every picture and the style sheet are used.
    for (const QString& archivo : guia.entryList(QDir::Files))
        EXPECT_TRUE(usados.contains(archivo)) << archivo.toStdString() << " is used by no page";
}
