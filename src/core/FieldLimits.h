#pragma once
// What each field of a passport holds, in characters as its control counts them (a memo counts a
// line break as two). The window's controls stop there and the reader refuses a file past them:
// held once, so that raising a limit can never let the program save what it then refuses to open.

inline constexpr int kTitleLimit = 250;
inline constexpr int kMemoLimit = 500;  // description, manual
inline constexpr int kTechRequestLimit = 250;
inline constexpr int kPostIndexLimit = 10;
inline constexpr int kPostAddressLimit = 250;
inline constexpr int kPhoneLimit = 150;
inline constexpr int kEmailLimit = 150;
inline constexpr int kNotesLimit = 2000;
inline constexpr int kNameLimit = 50;  // each of a person's last name, name and patronymic
inline constexpr int kOtherLanguageLimit = 50;
inline constexpr int kCaptionLimit = 32767;  // the picture's caption
// The picture: the Base64 text its hidden edit holds, and the bytes of a file kept as it is.
inline constexpr int kPictureTextLimit = 600000;
inline constexpr int kPictureFileLimit = 300000;
