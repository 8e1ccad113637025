// Kobalte finds a tab or an option again with a selector it builds from the item's key
// ([data-key="…"]) without escaping it, and uses the key inside element ids. A key holding a quote,
// a backslash or a line feed (a file name may) makes that selector throw "is not a valid
// selector". The kit therefore hands Kobalte every key in a form that needs no escaping, and takes
// it back on the way out.

// Kept as they are: printable characters that mean nothing inside a quoted attribute value or an id.
const ESCAPED = /[^\x21-\x7e\xa0-\ud7ff\ue000-\uffff]|[%"'\\]/g

/** The key as Kobalte gets it: each character outside the plain set as "%" and its four hex digits. */
export function selectorSafeKey(key: string): string {
  return key.replace(ESCAPED, (char) => `%${char.charCodeAt(0).toString(16).padStart(4, '0')}`)
}

/** The caller's key back from what Kobalte reports. */
export function keyFromSelectorSafe(safe: string): string {
  return safe.replace(/%([0-9a-f]{4})/g, (_match, hex: string) => String.fromCharCode(parseInt(hex, 16)))
}
