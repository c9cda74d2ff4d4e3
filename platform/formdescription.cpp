/*
 * Turns form text into property values on live objects in one pass, with no tree built in between.
 * Lexer cuts the text into tokens, and Reader walks them by recursive descent, keeping exactly one
 * token of lookahead in m_token. Each property goes through the same steps: its value is parsed
 * into a Value, matched to the target's meta-property, converted and written before the next
 * property is read. Parsing methods return false after putting a message in m_error, and
 * Reader::run adds the line number. FormDescription::apply sets this up for a text, and applyFile
 * reads a file and hands its contents to apply.
 */
#include "platform/formdescription.h"

#include <QFile>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QObject>
#include <QStringList>

namespace platform {

namespace {

// Keywords such as object, item and end have no kind of their own: they arrive as Identifier, and
// Reader recognises them by their text where the grammar allows them.
enum class TokenKind { End, Identifier, Integer, Real, String, Symbol, Binary };

struct Token
{
    TokenKind kind = TokenKind::End;
    QString text;    // identifier, symbol or the decoded string
    // A Binary token also uses this field, for its decoded bytes as a QByteArray.
    QVariant number; // Integer and Real
    // The line on which the token starts, counted from 1; error messages take their line number
    // from here.
    int line = 0;
};

// A value as read, before it meets the property it is meant for.
struct Value
{
    enum class Kind { Integer, Real, String, Identifier, Set, Binary, Collection } kind = Kind::String;
    // Holds a qlonglong, double, QString or QByteArray according to kind. For Identifier it is the
    // bare word, whose meaning is settled only in Reader::convert, once the property's type is
    // known.
    QVariant scalar;
    QStringList names;                                     // Set
    QList<QList<std::pair<QString, QVariant>>> items;      // Collection
};

// Scans forward only and never backs up. The first character after blanks selects the reading
// method, and each method leaves m_pos just past its token.
class Lexer
{
public:
    explicit Lexer(const QString &text)
        : m_text(text)
    {
    }

    // Reads the next token; false with `error` set on a malformed one.
    bool next(Token &token, QString &error)
    {
        skipBlanks();
        token = Token{};
        // Set before the token is scanned, so that a malformed token is still reported at the line
        // where it begins.
        token.line = m_line;
        // The end of the text is a normal End token, not an error, and further calls return it
        // again. Reader decides whether the text may stop there.
        if (m_pos >= m_text.size())
            return true;
        const QChar c = m_text.at(m_pos);
        if (c.isLetter() || c == QLatin1Char('_'))
            return readIdentifier(token);
        // A sign belongs to a number only when a digit follows directly. In 'a' + 'b' the plus is
        // therefore a Symbol that can join strings, while -5 is one Integer token.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && nextIsDigit()))
            return readNumber(token, error);
        if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            return readString(token, error);
        if (c == QLatin1Char('{'))
            return readBinary(token, error);
        // Any other character becomes a one-character Symbol, even one the grammar has no use for;
        // Reader rejects it where it expects something else.
        token.kind = TokenKind::Symbol;
        token.text = c;
        ++m_pos;
        return true;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\n'))
                ++m_line;
            if (!c.isSpace())
                break;
            ++m_pos;
        }
    }

    bool nextIsDigit() const { return m_pos + 1 < m_text.size() && m_text.at(m_pos + 1).isDigit(); }

    bool readIdentifier(Token &token)
    {
        // Dots are part of an identifier, so a name like Font.Size is a single token and is later
        // looked up as a whole.
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('.'))
                break;
            ++m_pos;
        }
        token.kind = TokenKind::Identifier;
        token.text = m_text.mid(start, m_pos - start);
        return true;
    }

    bool readNumber(Token &token, QString &error)
    {
        const qsizetype start = m_pos;
        // Steps over the first character unseen, because it may be a sign, which the loop would
        // not accept in an integer.
        ++m_pos;
        bool real = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E'))
                real = true;
            else if (!(c.isDigit() || (real && (c == QLatin1Char('-') || c == QLatin1Char('+')))))
                break;
            ++m_pos;
        }
        const QString text = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (real) {
            token.kind = TokenKind::Real;
            token.number = text.toDouble(&ok);
        } else {
            token.kind = TokenKind::Integer;
            // An integer outside the 64-bit range makes toLongLong report failure, so it ends as
            // "Invalid number" and is not wrapped.
            token.number = text.toLongLong(&ok);
        }
        if (!ok)
            error = QStringLiteral("Invalid number %1").arg(text);
        return ok;
    }

    // 'quoted' pieces (a doubled quote stands for one) and #code characters,
    // directly adjacent; "+" between pieces is the parser's business.
    bool readString(Token &token, QString &error)
    {
        token.kind = TokenKind::String;
        // Each round takes one quoted piece or one character code, so 'a'#13#10'b' yields a single
        // token of four characters. Anything else, a blank included, ends the token.
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\'')) {
                ++m_pos;
                for (;;) {
                    // A string may not run over a line break. This also means that m_line needs no
                    // counting here.
                    if (m_pos >= m_text.size() || m_text.at(m_pos) == QLatin1Char('\n')) {
                        error = QStringLiteral("Unterminated string");
                        return false;
                    }
                    const QChar s = m_text.at(m_pos++);
                    if (s == QLatin1Char('\'')) {
                        // A quote followed by another quote is text, not the end. For 'it''s' the
                        // loop collects "it", sees the pair, adds one quote, skips the second and
                        // goes on with "s", giving it's.
                        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('\'')) {
                            token.text += s;
                            ++m_pos;
                            continue;
                        }
                        break;
                    }
                    token.text += s;
                }
            } else if (c == QLatin1Char('#')) {
                ++m_pos;
                // A "$" after "#" switches to hexadecimal, so #$41 and #65 both give "A".
                const bool hex = m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('$');
                if (hex)
                    ++m_pos;
                const qsizetype start = m_pos;
                while (m_pos < m_text.size() && (hex ? isHexDigit(m_text.at(m_pos)) : m_text.at(m_pos).isDigit()))
                    ++m_pos;
                bool ok = false;
                const uint code = m_text.mid(start, m_pos - start).toUInt(&ok, hex ? 16 : 10);
                // A "#" without digits fails in toUInt, and a number above 0x10FFFF, the last
                // Unicode code point, is refused before it reaches fromUcs4.
                if (!ok || code > 0x10FFFF) {
                    error = QStringLiteral("Invalid character code");
                    return false;
                }
                // A code above 0xFFFF does not fit one QChar; fromUcs4 turns it into a surrogate
                // pair, so #$1F600 adds two QChars to the text.
                token.text += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
            } else {
                break;
            }
        }
        return true;
    }

    bool readBinary(Token &token, QString &error)
    {
        ++m_pos;
        QByteArray hex;
        while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char('}')) {
            const QChar c = m_text.at(m_pos++);
            // Binary data may span lines, and these breaks never pass through skipBlanks. Without
            // counting them here, the line numbers of later errors would be too low.
            if (c == QLatin1Char('\n'))
                ++m_line;
            if (c.isSpace())
                continue;
            if (!isHexDigit(c)) {
                error = QStringLiteral("Invalid binary value");
                return false;
            }
            hex += static_cast<char>(c.toLatin1());
        }
        // Two hex digits make a byte, so an odd count is refused, as is a text that ends before
        // the closing brace. An empty {} is accepted and gives an empty byte array.
        if (m_pos >= m_text.size() || hex.size() % 2 != 0) {
            error = QStringLiteral("Invalid binary value");
            return false;
        }
        ++m_pos;
        token.kind = TokenKind::Binary;
        token.number = QByteArray::fromHex(hex);
        return true;
    }

    static bool isHexDigit(QChar c)
    {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    }

    // Only a reference: the text must outlive the lexer, and therefore the Reader that contains
    // it.
    const QString &m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

// On entry to a read method m_token is the first token of its construct, and on success it is the
// token just after it. A new method has to keep to this, or its caller will skip or repeat a
// token.
class Reader
{
public:
    Reader(const QString &text, QObject *root)
        : m_lexer(text)
        , m_root(root)
    {
    }

    bool run(QString &error)
    {
        // Loads the first token, which readObject expects to find in m_token. For an empty text
        // this is End, and the result is "'object' expected".
        if (!advance())
            return fail(error);
        if (!readObject(true))
            return fail(error);
        if (m_token.kind != TokenKind::End) {
            m_error = QStringLiteral("Text after the end of the form");
            return fail(error);
        }
        return true;
    }

private:
    bool fail(QString &error)
    {
        error = QStringLiteral("Line %1: %2").arg(m_token.line).arg(m_error);
        return false;
    }

    bool advance() { return m_lexer.next(m_token, m_error); }

    bool isIdentifier(const char *word) const
    {
        // Keywords match in any letter case, unlike the property names looked up in assign.
        return m_token.kind == TokenKind::Identifier && m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(char symbol) const
    {
        return m_token.kind == TokenKind::Symbol && m_token.text == QLatin1Char(symbol);
    }
    bool expectSymbol(char symbol)
    {
        if (!isSymbol(symbol)) {
            m_error = QStringLiteral("'%1' expected").arg(QLatin1Char(symbol));
            return false;
        }
        return advance();
    }

    // The three words are treated alike: each one looks up an existing object, and none creates
    // one.
    bool isObjectStart() const { return isIdentifier("object") || isIdentifier("inherited") || isIdentifier("inline"); }

    bool readObject(bool isRoot)
    {
        if (!isObjectStart()) {
            m_error = QStringLiteral("'object' expected");
            return false;
        }
        if (!advance())
            return false;
        if (m_token.kind != TokenKind::Identifier) {
            m_error = QStringLiteral("Object name expected");
            return false;
        }
        // Copied because the next advance overwrites m_token.
        const QString name = m_token.text;
        if (!advance())
            return false;
        if (isSymbol(':')) {
            if (!advance())
                return false;
            if (m_token.kind != TokenKind::Identifier) {
                m_error = QStringLiteral("Class name expected");
                return false;
            }
            if (!advance())
                return false;
        }
        // The search starts at the root and not at the enclosing object, and findChild covers all
        // levels below it. Nesting in the text therefore need not match the real parent chain. The
        // root's own name is read but not compared.
        QObject *target = isRoot ? m_root : m_root->findChild<QObject *>(name);
        if (!target) {
            m_error = QStringLiteral("Object %1 not found").arg(name);
            return false;
        }
        while (!isIdentifier("end")) {
            if (m_token.kind == TokenKind::End) {
                m_error = QStringLiteral("'end' expected");
                return false;
            }
            // Properties and nested objects may alternate freely. This test must come before
            // readProperty, which would take the word "object" for a property name.
            if (isObjectStart()) {
                if (!readObject(false))
                    return false;
                continue;
            }
            if (!readProperty(target, name))
                return false;
        }
        return advance();
    }

    bool readProperty(QObject *target, const QString &objectName)
    {
        if (m_token.kind != TokenKind::Identifier) {
            m_error = QStringLiteral("Property name expected");
            return false;
        }
        const QString property = m_token.text;
        // Kept because reading the value moves m_token on to whatever follows it, often on a later
        // line.
        const int propertyLine = m_token.line;
        if (!advance() || !expectSymbol('='))
            return false;
        Value value;
        if (!readValue(value))
            return false;
        QString reason;
        if (!assign(target, property, value, reason)) {
            // Puts the property's own line back, so that run reports where the faulty assignment
            // stands and not where the next token is.
            m_token.line = propertyLine;
            m_error = QStringLiteral("Error reading %1.%2: %3").arg(objectName, property, reason);
            return false;
        }
        return true;
    }

    bool readValue(Value &value)
    {
        switch (m_token.kind) {
        case TokenKind::Integer:
            value.kind = Value::Kind::Integer;
            value.scalar = m_token.number;
            return advance();
        case TokenKind::Real:
            value.kind = Value::Kind::Real;
            value.scalar = m_token.number;
            return advance();
        case TokenKind::Binary:
            value.kind = Value::Kind::Binary;
            value.scalar = m_token.number;
            return advance();
        case TokenKind::String:
            return readString(value);
        case TokenKind::Identifier:
            value.kind = Value::Kind::Identifier;
            value.scalar = m_token.text;
            return advance();
        case TokenKind::Symbol:
            // Among symbols only "[" and "<" can open a value; others fall through to the common
            // error below.
            if (isSymbol('['))
                return readSet(value);
            if (isSymbol('<'))
                return readCollection(value);
            break;
        case TokenKind::End:
            break;
        }
        m_error = QStringLiteral("Property value expected");
        return false;
    }

    bool readString(Value &value)
    {
        value.kind = Value::Kind::String;
        QString text = m_token.text;
        if (!advance())
            return false;
        // The pieces may stand on different lines, since the lexer skips blanks around "+". Thus
        // 'ab' + 'cd' becomes "abcd" before any conversion takes place.
        while (isSymbol('+')) {
            if (!advance())
                return false;
            if (m_token.kind != TokenKind::String) {
                m_error = QStringLiteral("String expected after '+'");
                return false;
            }
            text += m_token.text;
            if (!advance())
                return false;
        }
        value.scalar = text;
        return true;
    }

    bool readSet(Value &value)
    {
        value.kind = Value::Kind::Set;
        if (!advance())
            return false;
        while (!isSymbol(']')) {
            if (m_token.kind != TokenKind::Identifier) {
                m_error = QStringLiteral("Set element expected");
                return false;
            }
            value.names << m_token.text;
            if (!advance())
                return false;
            // The comma is optional, so [a b] and [a, b,] both read as the names a and b. An empty
            // [] leaves the list empty.
            if (isSymbol(',') && !advance())
                return false;
        }
        return advance();
    }

    bool readCollection(Value &value)
    {
        value.kind = Value::Kind::Collection;
        if (!advance())
            return false;
        while (!isSymbol('>')) {
            if (!isIdentifier("item")) {
                m_error = QStringLiteral("'item' expected");
                return false;
            }
            if (!advance())
                return false;
            // Pairs stay in the order of the text, and repeated names are kept; what they mean is
            // up to FormCollection::addItem.
            QList<std::pair<QString, QVariant>> item;
            while (!isIdentifier("end")) {
                if (m_token.kind != TokenKind::Identifier) {
                    m_error = QStringLiteral("Property name expected");
                    return false;
                }
                const QString name = m_token.text;
                if (!advance() || !expectSymbol('='))
                    return false;
                Value itemValue;
                if (!readValue(itemValue))
                    return false;
                // Only the scalar is passed on, and sets and nested collections have none, so they
                // are refused here instead of arriving as an empty value.
                if (itemValue.kind == Value::Kind::Set || itemValue.kind == Value::Kind::Collection) {
                    m_error = QStringLiteral("Unsupported item value for %1").arg(name);
                    return false;
                }
                // Item values are not converted, as there is no meta-property to convert them to.
                // A bare word arrives as a QString, so addItem cannot tell True from 'True'.
                item.append({name, itemValue.scalar});
            }
            if (!advance())
                return false;
            value.items.append(item);
        }
        return advance();
    }

    // Takes no part in parsing: it reports through `reason`, which readProperty wraps with the
    // object and property names and the line. Nothing is written until lookup, the writable check
    // and conversion have all succeeded.
    static bool assign(QObject *target, const QString &name, const Value &value, QString &reason)
    {
        // Collections go first because they are found through FormCollectionOwner and need no Qt
        // property of that name.
        if (value.kind == Value::Kind::Collection)
            return assignCollection(target, name, value, reason);
        const QMetaObject *meta = target->metaObject();
        // The lookup is case-sensitive and includes properties inherited from base classes.
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0) {
            reason = QStringLiteral("Property %1 does not exist").arg(name);
            return false;
        }
        const QMetaProperty property = meta->property(index);
        if (!property.isWritable()) {
            reason = QStringLiteral("Property %1 is read-only").arg(name);
            return false;
        }
        QVariant converted;
        if (!convert(property, value, converted, reason))
            return false;
        if (!property.write(target, converted)) {
            reason = QStringLiteral("Invalid property value");
            return false;
        }
        return true;
    }

    static bool convert(const QMetaProperty &property, const Value &value, QVariant &out, QString &reason)
    {
        if (property.isEnumType()) {
            const QMetaEnum enumerator = property.enumerator();
            bool ok = false;
            int number = 0;
            // The form of the value must suit the enumeration: a single name for a plain one, a
            // bracketed set for flags. Any other pairing, including a bare integer, leaves ok
            // false and is refused.
            if (value.kind == Value::Kind::Identifier && !enumerator.isFlag())
                number = enumerator.keyToValue(value.scalar.toString().toLatin1().constData(), &ok);
            else if (value.kind == Value::Kind::Set && enumerator.isFlag())
                number = value.names.isEmpty()
                             ? (ok = true, 0)
                             : enumerator.keysToValue(value.names.join(QLatin1Char('|')).toLatin1().constData(), &ok);
            if (!ok) {
                reason = QStringLiteral("Invalid property value");
                return false;
            }
            out = number;
            return true;
        }
        switch (value.kind) {
        case Value::Kind::Identifier: {
            const QString word = value.scalar.toString();
            // Outside enumerations a bare word is valid only as True or False for a bool property.
            // A string property needs quotes, so Caption = Quillbox is an error.
            if (property.metaType().id() == QMetaType::Bool) {
                if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
                    out = true;
                    return true;
                }
                if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                    out = false;
                    return true;
                }
            }
            reason = QStringLiteral("Invalid property value");
            return false;
        }
        case Value::Kind::Set:
            reason = QStringLiteral("Invalid property value");
            return false;
        // Reached by integers, reals, strings and binary data; collections were already diverted
        // in assign.
        default:
            out = value.scalar;
            // canConvert looks only at the two types, while convert also depends on the content.
            // For an int property the string 'abc' passes the first test and fails the second.
            if (!out.canConvert(property.metaType()) || !out.convert(property.metaType())) {
                reason = QStringLiteral("Invalid property value");
                return false;
            }
            return true;
        }
    }

    static bool assignCollection(QObject *target, const QString &name, const Value &value, QString &reason)
    {
        // FormCollectionOwner is not derived from QObject, so this is a cast across to a sibling
        // base, which needs the run-time check of dynamic_cast. It gives null for an object that
        // has no collections.
        auto *owner = dynamic_cast<FormCollectionOwner *>(target);
        FormCollection *collection = owner ? owner->formCollection(name) : nullptr;
        if (!collection) {
            reason = QStringLiteral("Property %1 does not exist").arg(name);
            return false;
        }
        // The text replaces the present items and does not add to them, so <> empties the
        // collection. If a later addItem fails, the old items are already gone and the new ones
        // added so far remain.
        collection->clearItems();
        for (const auto &item : value.items) {
            if (!collection->addItem(item, &reason))
                return false;
        }
        return true;
    }

    // Shares the text reference given to the constructor and advances only through advance().
    Lexer m_lexer;
    QObject *m_root;
    Token m_token;
    QString m_error;
};

} // namespace

bool FormDescription::apply(const QString &text, QObject *root, QString *error)
{
    QString message;
    // Checked before a Reader exists, so this message carries no line number.
    if (!root) {
        message = QStringLiteral("No object to load the form into");
    } else {
        Reader reader(text, root);
        if (reader.run(message))
            return true;
    }
    // Reached only on failure; after a success the caller's string is left as it was.
    if (error)
        *error = message;
    return false;
}

bool FormDescription::applyFile(const QString &path, QObject *root, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open form description %1: %2").arg(path, file.errorString());
        return false;
    }
    return apply(QString::fromUtf8(file.readAll()), root, error);
}

} // namespace platform
