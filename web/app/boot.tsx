// The outer half of the page's provider tree, outermost first: what the first screen needs (the
// start-up screen, the sign-in splash and the login screen). It is all the entry chunk holds; the
// rest of the page (app.tsx, the server-bound contexts and the routes) loads behind that screen.
import { MetaProvider } from '@solidjs/meta'
import { createResource, createRoot, ErrorBoundary, onMount, Show, type JSX } from 'solid-js'
import { createStore } from 'solid-js/store'
import { createPersistedStore, StoreKey } from '../client/persisted_store'
import type { ClientPlatform } from '../client/platform_types'
import { AuthProvider } from '../shell/auth'
import type { DesktopPlatform } from '../shell/desktop_platform'
import type { DesktopServices } from '../shell/desktop_services'
import { DialogProvider } from '../shell/dialog'
import { ErrorPage } from '../shell/error_page'
import { WindowDragBar } from '../shell/macos'
import { PlatformProvider } from '../shell/platform'
import { ServerGate } from '../shell/server_gate'
import { AuthGate, AuthSplash } from '../shell/sign_in_screens'
import { ToastRegion } from '../shell/toast'
import { FontFaces } from '../shell/ui/fonts/font_face_tags'
import { KitLanguageBridge, LanguageProvider, type LanguageStore } from '../shell/ui/i18n/language'
import { ThemeProvider } from '../shell/ui/theme/theme_context'
import { CodeComponentProvider, DiffComponentProvider, MarkedProvider } from '../session/renderers'
import { LazyCode, LazyDiff } from '../session/views'
import { ignoreFailure } from '../shell/ignore_failure'

type AppModule = typeof import('./app')

let appModule: Promise<AppModule> | undefined
/** The rest of the page, fetched once; a failure stays and reaches the error page like any other. */
export const loadApp = (): Promise<AppModule> => (appModule ??= import('./app'))

/**
 * Starts fetching the rest of the page once the first screen has painted, so that its script runs
 * behind that screen and not before it.
 */
function LoadBehindFirstPaint(): JSX.Element {
  onMount(() => requestAnimationFrame(() => setTimeout(() => void loadApp().catch(ignoreFailure))))
  return null
}

/** The signed-in page; the splash stays up while its module is still arriving. */
function SignedIn(props: { platform: DesktopPlatform; defaultServerUrl: string }): JSX.Element {
  // Read while rendering, so a module that fails to load reaches the error boundary.
  const [app] = createResource(loadApp)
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

export function Boot(props: { platform: DesktopPlatform; services: DesktopServices; defaultServerUrl: string }): JSX.Element {
  const platform = props.platform
  // The toast region lives for the page's whole life, outside every provider.
  createRoot(() => <ToastRegion />)
  const language = languageStore(platform)

  return (
    <PlatformProvider value={platform}>
      <WindowDragBar services={props.services} />
      <MetaProvider>
        <FontFaces />
        <ThemeProvider>
          <ErrorBoundary fallback={(error) => <ErrorPage error={error} />}>
            <LanguageProvider store={language}>
              <KitLanguageBridge>
                <LoadBehindFirstPaint />
                <DialogProvider>
                  <MarkedProvider>
                    <DiffComponentProvider component={LazyDiff}>
                      <CodeComponentProvider component={LazyCode}>
                        <ServerGate>
                          <AuthProvider>
                            <AuthGate>
                              <SignedIn platform={platform} defaultServerUrl={props.defaultServerUrl} />
                            </AuthGate>
                          </AuthProvider>
                        </ServerGate>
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
