/*
 * Plays the server side of a single database login on a background thread, so a test can see which
 * user, password and database a client really sent. The constructor binds and listens before it
 * starts the thread, so the port can be used as soon as the object exists. The thread then reads a
 * first packet, answers it, reads the login packet and stores its fields. Nothing locks those
 * fields: call esperarLogin, which joins the thread, before reading them.
 */
#include "ServidorTdsFalso.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>

namespace testsupport {

namespace {

bool leerTodo(int s, char* p, int n)
{
    // recv may return fewer bytes than asked, so the loop goes on until n reaches 0. The five
    // seconds apply to each wait, not to the whole read.
    while (n > 0) {
        pollfd pf{s, POLLIN, 0};
        if (poll(&pf, 1, 5000) <= 0)
            return false;
        const ssize_t r = recv(s, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= int(r);
    }
    return true;
}

// One TDS packet's payload.
bool leerPaquete(int s, QByteArray& datos)
{
    char cabecera[8];
    if (!leerTodo(s, cabecera, 8))
        return false;
    // The header holds the total length, high byte first and with its own 8 bytes included: 0x00
    // 0x2F is 47, which leaves 39 bytes to read.
    const int largo = ((uchar(cabecera[2]) << 8) | uchar(cabecera[3])) - 8;
    datos.resize(largo);
    return largo >= 0 && leerTodo(s, datos.data(), largo);
}

QString campoLogin(const QByteArray& login, int n, bool clave)
{
    // Entry n takes four bytes, an offset and a character count, both low byte first. Field 1 is
    // at 40 and field 8 at 68; the count is doubled because the text is UTF-16.
    const int base = 36 + 4 * n;
    if (login.size() < base + 4)
        return QString();
    const int desde = uchar(login[base]) | (uchar(login[base + 1]) << 8);
    const int chars = uchar(login[base + 2]) | (uchar(login[base + 3]) << 8);
    QByteArray b = login.mid(desde, chars * 2);
    if (clave)  // the login record hides the password: nibbles swapped, then XOR 0xA5
        for (char& c : b) {
            // The XOR has to be undone before the swap, the reverse of the client's order: 0xB3
            // becomes 0x16 and then 0x61, the letter a.
            const uchar x = uchar(c) ^ 0xA5;
            c = char(((x << 4) & 0xF0) | (x >> 4));
        }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

}  // namespace

ServidorTdsFalso::ServidorTdsFalso()
{
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    // The port was left at zero, so the system picks a free one and getsockname tells which. If a
    // step fails puerto_ stays 0 and the thread ends at once.
    if (bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(socket_, 1) == 0 &&
        getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &largo) == 0)
        puerto_ = ntohs(a.sin_port);
    hilo_ = std::thread([this] { atender(); });
}

ServidorTdsFalso::~ServidorTdsFalso()
{
    if (hilo_.joinable())
        hilo_.join();
    if (socket_ >= 0)
        ::close(socket_);
}

bool ServidorTdsFalso::esperarLogin()
{
    if (hilo_.joinable())
        hilo_.join();
    return login_;
}

void ServidorTdsFalso::atender()
{
    pollfd pf{socket_, POLLIN, 0};
    // The time limit lets the joins return even when no client connects.
    if (puerto_ == 0 || poll(&pf, 1, 10000) <= 0)
        return;
    const int c = accept(socket_, nullptr, nullptr);
    if (c < 0)
        return;
    QByteArray datos;
    if (leerPaquete(c, datos)) {
        // Pre-login answer: a version and "encryption not supported", so the login follows in clear.
        const unsigned char respuesta[] = {4, 1, 0,  26, 0, 0,    1,  0, 0, 0,    11, 0, 6,
                                           1, 0, 17, 0,  1, 0xFF, 15, 0, 7, 0xD0, 0,  0, 2};
        // With MSG_NOSIGNAL a client that has already gone gives an error here and not a SIGPIPE
        // that would end the test program.
        send(c, respuesta, sizeof respuesta, MSG_NOSIGNAL);
        if (leerPaquete(c, datos)) {
            usuario = campoLogin(datos, 1, false);
            clave = campoLogin(datos, 2, true);
            baseDatos = campoLogin(datos, 8, false);
            login_ = true;
        }
    }
    ::close(c);
}

}  // namespace testsupport
