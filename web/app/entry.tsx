// The page's entry module. Order matters: the platform and the desktop wiring exist before the
// first render, and none of them is ever torn down.
import { lazy } from 'solid-js'
import { render } from 'solid-js/web'
import '../static/style.css'
import { startDesktop } from '../shell/desktop_start'
import { WEB_DOMAIN } from '../shell/maker_urls'
import { defaultServerUrl } from '../shell/server_url'
import { zelvoGlobal } from '../shell/zelvo_global'
import { weftServices } from '../shell/weft_services'
import { Boot } from './boot'

const serverUrl = defaultServerUrl({ location: window.location, zelvo: zelvoGlobal(), webDomain: WEB_DOMAIN })
const services = weftServices()
// Reads the updater flag, builds the platform, starts the macOS menu, registers the desktop events
// and the mouse-wheel guard, in that order.
const platform = startDesktop(services)

// The kit gallery, at #/kit-gallery. It is a lazy chunk that loads only on that route; it ships in
// every build because the end-to-end screenshots look at it in the embedded page.
const KitGallery = lazy(() => import('../shell/ui/gallery').then((m) => ({ default: m.KitGallery })))

// The session services' development page, at #/session-gallery; a lazy chunk like the kit gallery.
const SessionGallery = lazy(() => import('./session_gallery').then((m) => ({ default: m.SessionGallery })))

const root = document.getElementById('root')!
if (location.hash === '#/kit-gallery') render(() => <KitGallery />, root)
else if (location.hash.startsWith('#/session-gallery')) render(() => <SessionGallery platform={platform} serverUrl={serverUrl} />, root)
else render(() => <Boot platform={platform} services={services} defaultServerUrl={serverUrl} />, root)
