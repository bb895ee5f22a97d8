// Text encoding conversion on iconv. Each thread keeps its own open converters, one per
// encoding and direction, because opening one costs far more than a short conversion and
// the tracker client converts two texts for every server it lists.

#include <UTF8.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// iconv's names for the encodings, indexed by conversion constant.
constexpr std::array<const char*, 24> kIconvNames = {
    "ISO-8859-1",
    "ISO-8859-2",
    "ISO-8859-3",
    "ISO-8859-4",
    "ISO-8859-5",
    "ISO-8859-6",
    "ISO-8859-7",
    "ISO-8859-8",
    "ISO-8859-9",
    "ISO-8859-10",
    "MACINTOSH",
    "SHIFT_JIS",
    "EUC-JP",
    "ISO-2022-JP",
    "CP1252",
    "UCS-2BE",
    "KOI8-R",
    "CP1251",
    "CP866",
    "CP437",
    "EUC-KR",
    "ISO-8859-13",
    "ISO-8859-14",
    "ISO-8859-15",
};

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

enum Direction {
    kToUTF8 = 0,
    kFromUTF8 = 1
};

// The shift states of JIS text carried in the caller's state word.
enum JISState {
    kJISASCII = 0,
    kJISDoubleByte = 1,
    kJISKatakana = 2,
    kJISRoman = 3
};

class ConverterCache {
public:
    ConverterCache() { fConverters.fill({ kNoConverter, kNoConverter }); }
    ~ConverterCache()
    {
        for (auto& pair : fConverters) {
            for (iconv_t converter : pair) {
                if (converter != kNoConverter)
                    iconv_close(converter);
            }
        }
    }
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;

    // A converter in its initial shift state, or kNoConverter.
    iconv_t Get(uint32 encoding, Direction direction)
    {
        iconv_t& converter = fConverters[encoding][direction];
        if (converter == kNoConverter) {
            converter = direction == kToUTF8 ? iconv_open("UTF-8", kIconvNames[encoding])
                                             : iconv_open(kIconvNames[encoding], "UTF-8");
        } else {
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
        return converter;
    }

private:
    std::array<std::array<iconv_t, 2>, kIconvNames.size()> fConverters;
};

thread_local ConverterCache tConverters;

const char* EscapeForJISState(int32 state)
{
    switch (state) {
    case kJISDoubleByte:
        return "\x1b$B";
    case kJISKatakana:
        return "\x1b(I";
    case kJISRoman:
        return "\x1b(J";
    default:
        return nullptr;
    }
}

// The shift state after reading JIS text that began in the given state.
int32 JISStateAfter(const char* text, size_t length, int32 state)
{
    for (size_t i = 0; i + 2 < length; ++i) {
        if (text[i] != '\x1b')
            continue;
        const char intermediate = text[i + 1];
        const char final = text[i + 2];
        if (intermediate == '$' && (final == 'B' || final == '@'))
            state = kJISDoubleByte;
        else if (intermediate == '(' && final == 'B')
            state = kJISASCII;
        else if (intermediate == '(' && final == 'J')
            state = kJISRoman;
        else if (intermediate == '(' && final == 'I')
            state = kJISKatakana;
    }
    return state;
}

// How many bytes of unconvertible input one substitute stands for.
size_t UnitLength(uint32 sourceEncoding, Direction direction, const char* input, size_t left)
{
    size_t length = 1;
    if (direction == kToUTF8) {
        if (sourceEncoding == B_UNICODE_CONVERSION)
            length = 2;
    } else {
        const auto lead = static_cast<unsigned char>(*input);
        if (lead >= 0xF0 && lead < 0xF8)
            length = 4;
        else if (lead >= 0xE0)
            length = lead < 0xF0 ? 3 : 1;
        else if (lead >= 0xC0)
            length = 2;
    }
    return length < left ? length : left;
}

status_t Convert(uint32 encoding, Direction direction, const char* source, int32* sourceLength,
    char* destination, int32* destinationLength, int32* state, char substitute)
{
    if (encoding >= kIconvNames.size())
        return B_BAD_VALUE;
    if (source == nullptr || sourceLength == nullptr || destination == nullptr
        || destinationLength == nullptr || *sourceLength < 0 || *destinationLength < 0)
        return B_BAD_VALUE;

    iconv_t converter = tConverters.Get(encoding, direction);
    if (converter == kNoConverter)
        return kit_status_from_errno(errno);

    const bool jis = encoding == B_JIS_CONVERSION;
    int32 startState = state != nullptr ? *state : 0;
    // iconv's own state starts afresh on each call; JIS input that continues text of an
    // earlier call is read as if that call's escape sequence came first.
    if (jis && direction == kToUTF8) {
        if (const char* escape = EscapeForJISState(startState)) {
            auto* escapeInput = const_cast<char*>(escape);
            size_t escapeLeft = std::strlen(escape);
            char* scratch = destination;
            size_t scratchLeft = 0;
            iconv(converter, &escapeInput, &escapeLeft, &scratch, &scratchLeft);
        }
    }

    auto* input = const_cast<char*>(source);
    size_t inputLeft = static_cast<size_t>(*sourceLength);
    char* output = destination;
    size_t capacity = static_cast<size_t>(*destinationLength);
    // JIS output always ends in its initial shift state; keep room for the escape back.
    const size_t kReserve = (jis && direction == kFromUTF8) ? 3 : 0;
    size_t outputLeft = capacity > kReserve ? capacity - kReserve : 0;

    status_t status = B_OK;
    while (inputLeft > 0) {
        if (iconv(converter, &input, &inputLeft, &output, &outputLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG || errno == EINVAL)
            break; // full destination, or an incomplete character at the end
        if (errno != EILSEQ) {
            status = kit_status_from_errno(errno);
            break;
        }
        // A character with no form in the target (or not valid in the source): write the
        // substitute and go on after it.
        const size_t skip = UnitLength(encoding, direction, input, inputLeft);
        if (direction == kToUTF8) {
            if (outputLeft < 1)
                break;
            *output++ = substitute;
            --outputLeft;
        } else {
            char substituteText[1] = { substitute };
            char* substituteInput = substituteText;
            size_t substituteLeft = 1;
            if (iconv(converter, &substituteInput, &substituteLeft, &output, &outputLeft)
                == static_cast<size_t>(-1)) {
                if (errno == E2BIG)
                    break;
                if (outputLeft < 1)
                    break;
                *output++ = substitute;
                --outputLeft;
            }
        }
        input += skip;
        inputLeft -= skip;
    }

    if (kReserve > 0) {
        outputLeft += kReserve;
        iconv(converter, nullptr, nullptr, &output, &outputLeft);
    }

    const size_t consumed = static_cast<size_t>(input - source);
    if (state != nullptr) {
        *state = (jis && direction == kToUTF8) ? JISStateAfter(source, consumed, startState) : 0;
    }
    *sourceLength = static_cast<int32>(consumed);
    *destinationLength = static_cast<int32>(output - destination);
    return status;
}

} // namespace

status_t convert_to_utf8(uint32 sourceEncoding, const char* source, int32* sourceLength,
    char* destination, int32* destinationLength, int32* state, char substitute)
{
    return Convert(sourceEncoding, kToUTF8, source, sourceLength, destination, destinationLength,
        state, substitute);
}

status_t convert_from_utf8(uint32 destinationEncoding, const char* source, int32* sourceLength,
    char* destination, int32* destinationLength, int32* state, char substitute)
{
    return Convert(destinationEncoding, kFromUTF8, source, sourceLength, destination,
        destinationLength, state, substitute);
}
