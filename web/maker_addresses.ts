// The maker's service addresses the page is built with (read by shell/maker_urls.ts). Each is a build
// setting, VITE_KORTH_*; a plain build takes the loopback stand-in, on its port from the stand-ins'
// ports.json, where the ports are written once.
import { standInOrigin } from '../standin/maker-services/src/ports'

/** Vite `define` entries that fill the addresses left unset in `env`. */
export function makerAddresses(env: NodeJS.ProcessEnv = process.env): Record<string, string> {
  const address = (setting: string, standIn: string) => [`import.meta.env.${setting}`, JSON.stringify(env[setting] || standIn)]
  return Object.fromEntries([
    address('VITE_KORTH_ACCOUNT_ISSUER', standInOrigin('account')),
    address('VITE_KORTH_WEB_SITE', standInOrigin('site')),
    address('VITE_KORTH_MAP_GATEWAY', standInOrigin('tiles')),
  ])
}
