"""SMTP server for the mail tests, on 127.0.0.1 only.

Prints the port it listens on, then saves every message it accepts as N.eml in the
folder given, answers it, then writes N.json beside it: the envelope, the user that logged
in (if any), whether the session was encrypted and how, the decoded headers, what Python's email
package found wrong in them, the body and its type, and the attachments in their order.
Every login attempt adds a line to "logins" (mechanism, user and whether the session was
encrypted): no password must ever arrive in plain text. With a certificate and its key,
STARTTLS is offered, or with --implicito the connection is TLS from its first byte, as on
port 465. Each message is answered "250 2.0.0 Recibido el mensaje N". As servers that limit
their connections do, --cortar closes each connection right after its message is taken, and
--rechazar-reuso answers a connection's second message "421" and closes it. Stops by itself
after the time-out or as soon as the process that started it is gone.

    servidor_smtp.py CARPETA [--usuario U --clave C [--exigir]] [--tlscert PEM --tlskey PEM
                     [--implicito]] [--cortar | --rechazar-reuso] [--limite SEGUNDOS]
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import logging
import os
import re
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def cifrado(server):
    """Whether the session is encrypted, by STARTTLS or from its first byte."""
    return server.transport.get_extra_info("ssl_object") is not None


def defectos(mensaje):
    """What the email package found wrong in the headers and parts, as "field: Defect"."""
    r = []
    for parte in mensaje.walk():
        r += [type(d).__name__ for d in parte.defects]
        for nombre, valor in parte.items():
            r += [f"{nombre}: {type(d).__name__}" for d in getattr(valor, "defects", ())]
    return r


def resumir(base, crudo, sesion):
    """Writes N.json beside N.eml, whole or not at all; a message that cannot be read gets
    its error there."""
    try:
        resumen = leer(crudo, sesion)
    except Exception as e:
        resumen = dict(sesion, error=f"{type(e).__name__}: {e}")
    with open(base + ".json.tmp", "w") as f:
        json.dump(resumen, f, default=str)
    os.replace(base + ".json.tmp", base + ".json")


def leer(crudo, sesion):
    mensaje = email.message_from_bytes(crudo, policy=email.policy.default)
    partes = list(mensaje.iter_parts()) if mensaje.is_multipart() else [mensaje]
    cuerpo = partes[0]
    cabecera = re.split(rb"\r?\n\r?\n", crudo, maxsplit=1)[0]
    remitentes = mensaje["From"].addresses if mensaje["From"] is not None else ()
    fecha = mensaje["Date"].datetime if mensaje["Date"] is not None else None
    resumen = dict(sesion)
    resumen.update({
        "encabezado_de": str(mensaje["From"]), "encabezado_para": str(mensaje["To"]),
        "de_nombre": remitentes[0].display_name if remitentes else None,
        "de_direccion": remitentes[0].addr_spec if remitentes else None,
        "message_id": mensaje["Message-ID"], "fecha": mensaje["Date"],
        "fecha_utc": fecha.timestamp() if fecha is not None and fecha.tzinfo is not None else None,
        "defectos": defectos(mensaje),
        "cabecera_ascii": cabecera.isascii(),
        "lineas_cabecera": [linea.decode("latin-1") for linea in re.split(rb"\r?\n", cabecera)],
        "asunto": str(mensaje["Subject"]), "tipo": mensaje.get_content_type(),
        "cuerpo_tipo": cuerpo.get_content_type(), "cuerpo": cuerpo.get_content(),
        "adjuntos": [{"nombre": p.get_filename(), "tipo": p.get_content_type(),
                      "datos": base64.b64encode(p.get_payload(decode=True)).decode()}
                     for p in partes[1:]],
    })
    return resumen


class Guardar:
    def __init__(self, carpeta, cortar=False, rechazar_reuso=False):
        self.carpeta = carpeta
        self.cantidad = 0
        self.cortar = cortar
        self.rechazar_reuso = rechazar_reuso

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.rechazar_reuso and getattr(session, "mensajes", 0) > 0:
            asyncio.get_running_loop().call_later(0.01, server.transport.close)
            return "421 4.7.0 Una sola transaccion por conexion"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.cantidad += 1
        base = os.path.join(self.carpeta, str(self.cantidad))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        # The message is answered once it is kept, as a server does once it has queued it; its
        # summary follows, while the client goes on.
        usuario = session.auth_data.login.decode() if session.authenticated else None
        sesion = {"de": envelope.mail_from, "para": list(envelope.rcpt_tos), "usuario": usuario,
                  "cifrado": cifrado(server), "implicito": cifrado(server) and session.ssl is None}
        asyncio.get_running_loop().call_soon(resumir, base, envelope.original_content, sesion)
        session.mensajes = getattr(session, "mensajes", 0) + 1
        if self.cortar:
            # After the answer below is written.
            asyncio.get_running_loop().call_later(0.01, server.transport.close)
        return f"250 2.0.0 Recibido el mensaje {self.cantidad}"


def autenticador(carpeta, usuario, clave):
    def comprobar(server, session, envelope, mecanismo, datos):
        login = datos.login.decode() if isinstance(datos, LoginPassword) else ""
        with open(os.path.join(carpeta, "logins"), "a") as f:
            print(mecanismo, login, "cifrado" if cifrado(server) else "plano", file=f)
        ok = (isinstance(datos, LoginPassword) and mecanismo == "LOGIN"
              and datos.login.decode() == usuario and datos.password.decode() == clave)
        return AuthResult(success=ok, handled=False, auth_data=datos if ok else None)
    return comprobar


async def principal(opciones):
    manejador = Guardar(opciones.carpeta, opciones.cortar, opciones.rechazar_reuso)
    extra = {}
    if opciones.usuario is not None:
        extra = dict(authenticator=autenticador(opciones.carpeta, opciones.usuario, opciones.clave),
                     auth_require_tls=False, auth_required=opciones.exigir)
    contexto = None
    if opciones.tlscert:
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(opciones.tlscert, opciones.tlskey)
        if not opciones.implicito:
            extra["tls_context"] = contexto
    bucle = asyncio.get_running_loop()
    servidor = await bucle.create_server(lambda: SMTP(manejador, **extra), "127.0.0.1", 0,
                                         ssl=contexto if opciones.implicito else None)
    print(servidor.sockets[0].getsockname()[1], flush=True)
    padre = os.getppid()
    restante = opciones.limite
    while restante > 0 and os.getppid() == padre:
        await asyncio.sleep(0.2)
        restante -= 0.2
    servidor.close()


if __name__ == "__main__":
    warnings.simplefilter("ignore")
    logging.disable(logging.CRITICAL)
    p = argparse.ArgumentParser()
    p.add_argument("carpeta")
    p.add_argument("--usuario")
    p.add_argument("--clave", default="")
    p.add_argument("--exigir", action="store_true")
    p.add_argument("--tlscert")
    p.add_argument("--tlskey")
    p.add_argument("--implicito", action="store_true")
    p.add_argument("--cortar", action="store_true")
    p.add_argument("--rechazar-reuso", action="store_true")
    p.add_argument("--limite", type=float, default=60)
    try:
        asyncio.run(principal(p.parse_args()))
    except KeyboardInterrupt:
        sys.exit(0)
