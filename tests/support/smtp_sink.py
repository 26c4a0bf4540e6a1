# A loopback SMTP sink for the tests: saves each message as N.eml in the folder given first,
# with the envelope and the authenticated user as extra header lines, and prints "PORT n".
# With "--auth user:password" it requires AUTH (without TLS) and accepts only that pair; with
# "--slow seconds" it answers each MAIL FROM only after that many seconds, as a slow server does;
# with "--slow-at data" as well, it answers the end of each message that late instead, once it
# has stored the message.
import asyncio
import itertools
import logging
import pathlib
import socket
import sys
import time
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

# The sink runs without TLS on purpose; its warnings about that would only clutter test output.
warnings.simplefilter("ignore")
logging.getLogger("mail.log").setLevel(logging.ERROR)

out = pathlib.Path(sys.argv[1])
options = dict(zip(sys.argv[2::2], sys.argv[3::2]))
creds = options["--auth"].split(":", 1) if "--auth" in options else None
slow = float(options.get("--slow", 0))
slow_at = options.get("--slow-at", "mail")
counter = itertools.count(1)


class Handler:
    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if slow and slow_at == "mail":
            await asyncio.sleep(slow)
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        user = session.auth_data.login.decode() if session.auth_data else ""
        head = (f"X-Envelope-From: {envelope.mail_from}\r\n"
                f"X-Envelope-To: {','.join(envelope.rcpt_tos)}\r\n"
                f"X-Auth-User: {user}\r\n")
        number = next(counter)
        part = out / f"{number}.part"
        part.write_bytes(head.encode() + envelope.original_content)
        part.rename(out / f"{number}.eml")
        if slow and slow_at == "data":
            await asyncio.sleep(slow)
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = creds is not None and auth_data.login.decode() == creds[0] and auth_data.password.decode() == creds[1]
    # handled=False makes aiosmtpd answer a refusal; True would leave the client waiting.
    return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)


kw = dict(auth_require_tls=False, authenticator=authenticator, auth_required=True) if creds else {}
with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
controller = Controller(Handler(), hostname="127.0.0.1", port=port, **kw)
controller.start()
print("PORT", port, flush=True)
try:
    while True:
        time.sleep(3600)
finally:
    controller.stop()
