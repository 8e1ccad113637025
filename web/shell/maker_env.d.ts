/// <reference types="vite/client" />
// Build settings of the maker's service addresses (see maker_urls.ts); the build fills in the three
// that have a stand-in (web/maker_addresses.ts).
interface ImportMetaEnv {
  readonly VITE_KORTH_ACCOUNT_ISSUER: string
  readonly VITE_KORTH_WEB_SITE: string
  readonly VITE_KORTH_WEB_DOMAIN?: string
  readonly VITE_KORTH_MAP_GATEWAY: string
}
