// The kit opens outside links through whatever the page provides (the desktop platform's
// openLink); it never navigates the page itself.
import { createContext, useContext, type JSX } from 'solid-js'

export type OpenLink = (url: string) => void

const LinkOpenerContext = createContext<OpenLink>(() => {})

export function LinkOpenerProvider(props: { value: OpenLink; children?: JSX.Element }) {
  return <LinkOpenerContext.Provider value={props.value}>{props.children}</LinkOpenerContext.Provider>
}

export function useLinkOpener(): OpenLink {
  return useContext(LinkOpenerContext)
}
