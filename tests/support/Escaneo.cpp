#include "support/Escaneo.h"

#include <QFile>
#include <QProcess>

namespace testsupport {

QString Ejecutar(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList RasterizarPdf(const QString& pdf, int dpi, const QString& prefijo)
{
    Ejecutar(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefijo});
    QStringList paginas;
    for (int i = 1;; ++i) {
        QString ruta;
        for (const QString& forma :
             {QStringLiteral("%1-%2.png"), QStringLiteral("%1-0%2.png"), QStringLiteral("%1-00%2.png")})
            if (QFile::exists(forma.arg(prefijo).arg(i)))
                ruta = forma.arg(prefijo).arg(i);
        if (ruta.isEmpty())
            return paginas;
        paginas << ruta;
    }
}

QStringList LeerCodigos(const QString& png, const QStringList& simbolos)
{
    QStringList args{QStringLiteral("-q"), QStringLiteral("--raw")};
    for (const QString& s : simbolos)
        args << QStringLiteral("-S") + s;
    // --raw ends each symbol with a line feed.
    return Ejecutar(QStringLiteral("zbarimg"), args << png).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace testsupport
