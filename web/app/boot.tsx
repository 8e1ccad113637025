// The outer half of the page's provider tree, outermost first: what the first screen needs (the
// start-up screen, the sign-in splash and the login screen). It is all the entry chunk holds; the
// rest of the page (app.tsx, the server-bound contexts and the routes) loads once a sign-in is on
// its way, so that a login screen holds none of it.
import { MetaProvider } from '@solidjs/meta'
import { createResource, ErrorBoundary, onMount, Show, type JSX } from 'solid-js'
import { createStore } from 'solid-js/store'
import { createPersistedStore, StoreKey } from '../client/persisted_store'
import type { ClientPlatform } from '../client/platform_types'
import { AuthProvider, storedSignInExists } from '../shell/auth'
import type { DesktopPlatform } from '../shell/desktop_platform'
import type { DesktopServices } from '../shell/desktop_services'
import { DialogProvider } from '../shell/dialog'
import { ErrorPage } from '../shell/error_page'
import { WindowDragBar } from '../shell/macos'
import { PlatformProvider } from '../shell/platform'
import { ServerGate } from '../shell/server_gate'
import { AuthGate, AuthSplash } from '../shell/sign_in_screens'
import { FontFaces } from '../shell/ui/fonts/font_face_tags'
import { KitLanguageBridge, LanguageProvider, useLanguage, type LanguageStore } from '../shell/ui/i18n/language'
import { ThemeProvider } from '../shell/ui/theme/theme_context'
import { CodeComponentProvider, DiffComponentProvider, MarkedProvider } from '../session/renderers'
import { LazyCode, LazyDiff } from '../session/views'

type AppModule = typeof import('./app')

let appModule: Promise<AppModule> | undefined
/** The rest of the page, fetched once; a failure stays and reaches the error page like any other. */
export const loadApp = (): Promise<AppModule> => (appModule ??= import('./app'))

/** The signed-in page; the splash stays up while its module and the texts are still arriving. */
function SignedIn(props: { platform: DesktopPlatform; defaultServerUrl: string }): JSX.Element {
  const language = useLanguage()
  // Read while rendering, so a module or text table that fails to load reaches the error boundary.
  const [app] = createResource(() => Promise.all([loadApp(), language.loadTexts()]).then(([module]) => module))
  return (
    <Show when={app()} fallback={<AuthSplash />}>
      {(module) => {
        const App = module().App
        return <App platform={props.platform} defaultServerUrl={props.defaultServerUrl} />
      }}
    </Show>
  )
}

function languageStore(platform: ClientPlatform): LanguageStore {
  const [value, setValue, load] = createPersistedStore(
    StoreKey.global('language', ['language.v1']),
    createStore<{ locale?: string }>({}),
    platform,
  )
  return {
    read: async () => {
      await load
      return { ...value }
    },
    write: (next) => setValue(next),
  }
}

/** The server gate and the sign-in, with the signed-in page behind them. */
function Gates(props: { platform: DesktopPlatform; defaultServerUrl: string }): JSX.Element {
  const language = useLanguage()
  // A sign-in on its way: what the signed-in page needs starts loading; a failure shows when it renders.
  const loadAhead = () => {
    loadApp().catch(() => {})
    language.loadTexts().catch(() => {})
  }
  // With a sign-in stored, that is while the server starts; a first start's login screen never loads it.
  onMount(() => void storedSignInExists(props.platform).then((stored) => stored && loadAhead()))
  return (
    <ServerGate>
      <AuthProvider onSignInAhead={loadAhead}>
        <AuthGate>
          <SignedIn platform={props.platform} defaultServerUrl={props.defaultServerUrl} />
        </AuthGate>
      </AuthProvider>
    </ServerGate>
  )
}

export function Boot(props: { platform: DesktopPlatform; services: DesktopServices; defaultServerUrl: string }): JSX.Element {
  const platform = props.platform
  const language = languageStore(platform)

  return (
    <PlatformProvider value={platform}>
      <WindowDragBar services={props.services} />
      <MetaProvider>
        <FontFaces />
        <ThemeProvider>
          <ErrorBoundary fallback={(error) => <ErrorPage error={error} />}>
            <LanguageProvider store={language} awaitTexts={false}>
              <KitLanguageBridge>
                <DialogProvider>
                  <MarkedProvider>
                    <DiffComponentProvider component={LazyDiff}>
                      <CodeComponentProvider component={LazyCode}>
                        <Gates platform={platform} defaultServerUrl={props.defaultServerUrl} />
                      </CodeComponentProvider>
                    </DiffComponentProvider>
                  </MarkedProvider>
                </DialogProvider>
              </KitLanguageBridge>
            </LanguageProvider>
          </ErrorBoundary>
        </ThemeProvider>
      </MetaProvider>
    </PlatformProvider>
  )
}
