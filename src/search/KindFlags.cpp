#include "search/KindFlags.h"

namespace search {

const QList<KindFlag> &KindFlags()
{
    static const QList<KindFlag> flags = {
        {QStringLiteral("p"), QStringLiteral("CheckBox5")},      {QStringLiteral("fn"), QStringLiteral("CheckBox6")},
        {QStringLiteral("ifn"), QStringLiteral("CheckBox3")},    {QStringLiteral("tf"), QStringLiteral("CheckBox7")},
        {QStringLiteral("v"), QStringLiteral("CheckBox8")},      {QStringLiteral("c"), QStringLiteral("CheckBox10")},
        {QStringLiteral("d"), QStringLiteral("CheckBox11")},     {QStringLiteral("pk"), QStringLiteral("CheckBox12")},
        {QStringLiteral("fk"), QStringLiteral("CheckBox13")},    {QStringLiteral("f"), QStringLiteral("CheckBox14")},
        {QStringLiteral("uq"), QStringLiteral("CheckBox22")},    {QStringLiteral("it"), QStringLiteral("CheckBox20")},
        {QStringLiteral("sq"), QStringLiteral("CheckBox18")},    {QStringLiteral("s"), QStringLiteral("CheckBox19")},
        {QStringLiteral("tr"), QStringLiteral("CheckBox4")},     {QStringLiteral("u"), QStringLiteral("CheckBox9")},
        {QStringLiteral("user"), QStringLiteral("CheckBox16")},  {QStringLiteral("login"), QStringLiteral("CheckBox17")},
        {QStringLiteral("idx"), QStringLiteral("CheckBox23")},   {QStringLiteral("tt"), QStringLiteral("CheckBox15")},
        {QStringLiteral("fld"), QStringLiteral("CheckBox21")},   {QStringLiteral("job"), QStringLiteral("CheckBox24")},
    };
    return flags;
}

} // namespace search
