// Start page until the real page shell lands: shows what the host handed the page.
import { render } from 'solid-js/web'
import { StartPage } from './start_page'
import '../static/style.css'

render(() => <StartPage />, document.getElementById('root')!)
