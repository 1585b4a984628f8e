"""A loopback stand-in for the three bridges' provisioning APIs (Telegram,
WhatsApp, Instagram) for the demo and the live tests. See __main__.py for the
command line and NOTES.md for the shapes it answers.
"""
