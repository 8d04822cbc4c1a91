function gotoOnline() {
window.location.href = "https://www.ostrand.example/"
} 
