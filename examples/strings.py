"""Build and manipulate SDK strings through the ozm module."""

import ozm
from ozm import OzmString

print("ozm on SIP", ozm.SIP_VERSION_STR, "- IO settings root:", ozm.IOSROOT)

path = OzmString("Export|AdvOptGrp|Ozm|Animation")
print("option path:", path)
print("segments:", path.GetTokenCount("|"), "->", [str(path.GetToken(i, "|")) for i in range(path.GetTokenCount("|"))])
print("upper / lower:", path.Upper(), "/", path.Lower())

name = OzmString("  Model::Cube  ").UnPad(OzmString.EPaddingType.eBoth)
print("trimmed name: '%s', namespace ends at %d" % (name, name.Find("::")))
print("padded: '%s'" % OzmString("42").Pad(OzmString.EPaddingType.eLeft, 6, "0"))

renamed = OzmString("Lcl Translation")
renamed.ReplaceAll(" ", "_")
print("replaced:", renamed, "| joined:", renamed + "|X", "| first char:", renamed[0])
print("data type constant for doubles:", ozm.EOzmType.eOzmDouble, "=", ozm.eOzmDouble)
