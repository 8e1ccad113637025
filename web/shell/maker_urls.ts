// Addresses of the maker's online services. They are fixed when the page is built (Vite replaces
// import.meta.env.VITE_* at build time) and nothing at run time can change them, so no setting or
// link can send the sign-in elsewhere. A plain build points them at the loopback stand-ins of
// standin/maker-services (web/maker_addresses.ts fills them in); a release build sets the real ones.
export const ACCOUNT_ISSUER: string = import.meta.env.VITE_KORTH_ACCOUNT_ISSUER
export const WEB_SITE: string = import.meta.env.VITE_KORTH_WEB_SITE
/** The maker's map-tile gateway: tile documents, vector tiles and glyphs. */
export const MAP_GATEWAY: string = import.meta.env.VITE_KORTH_MAP_GATEWAY
/** The maker's web domain; a page served from it talks to a server on this machine's port 4096. */
export const WEB_DOMAIN: string = import.meta.env.VITE_KORTH_WEB_DOMAIN || ''
